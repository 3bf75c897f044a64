// Test harness of the rebuild tests: parse fixture bytes, rebuild them (optionally after an
// edit), and compare what two parses hold.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/clock.h"
#include "rebuild/rebuild.h"
#include "rebuild/rom_check.h"
#include "romlib/romlib.h"
#include "tests/support/layout_checker.h"
#include "rombuilder/rom_builder.h"
#include "rombuilder/rom_records.h"

namespace rebuild_test {

using qmtest::Bytes;

// What a module is, independent of where the rebuild put it.
struct ModuleKey {
    std::uint8_t type;
    std::uint16_t idA;
    std::uint16_t idB;
    std::uint8_t isAlias;
    std::string block;
    std::uint32_t fixedAddress;
    std::uint8_t alignment;
    std::uint8_t isCompressed;
    Bytes body;

    auto Tie() const {
        return std::tie(type, idA, idB, isAlias, block, fixedAddress, alignment, isCompressed, body);
    }
    bool operator<(const ModuleKey& o) const { return Tie() < o.Tie(); }
    bool operator==(const ModuleKey& o) const { return Tie() == o.Tie(); }
};

inline std::vector<ModuleKey> ModuleKeys(const RomImage& image) {
    std::vector<ModuleKey> keys;
    for (std::uint16_t i = 0; i < image.moduleCount; ++i) {
        const ModuleRecord& m = image.modules[i];
        if (m.partState == 1 || m.header.type == 0x80) continue;
        Bytes body;
        if (m.isAlias == 0 && !m.data.empty()) body.assign(m.data.begin(), m.data.begin() + m.header.size);
        keys.push_back({m.header.type, m.header.idA, m.header.idB, m.isAlias, m.blockName,
                        m.fixedAddress, m.alignment, m.isCompressed, std::move(body)});
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

struct BlockKey {
    std::string name;
    std::uint8_t kind;
    std::uint8_t moduleCount;
    std::uint32_t offset;
    std::uint32_t size;
    bool operator==(const BlockKey&) const = default;
};

inline std::vector<BlockKey> BlockKeys(const RomImage& image) {
    std::vector<BlockKey> keys;
    for (const BootBlockRecord& b : image.bootBlocks) {
        keys.push_back({b.name, b.kind, b.moduleCount, b.offset, b.size});
    }
    return keys;
}

// One parsed image at a time; the test owns it until the next call or the end of the test.
class RebuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetFixedClock(platform::LocalDateTime{2026, 12, 21, 13, 45, 9});
    }
    void TearDown() override {
        image_.reset();
        platform::SetFixedClock(std::nullopt);
    }

    // A fresh image parsed from bytes; it becomes the test's image.
    RomImage* Parse(const Bytes& bytes) {
        image_ = RomCreate();
        EXPECT_NE(image_, nullptr);
        if (image_ == nullptr) return nullptr;
        const RomStatus status = RomParse(*image_, bytes);
        EXPECT_EQ(status, rom_status::kOk);
        return status == rom_status::kOk ? image_.get() : nullptr;
    }

    // Parses bytes, applies edit, rebuilds; the image stays current. Returns the rebuild status.
    // With `context`, the rebuild's working state is left there.
    RomStatus Rebuild(const Bytes& bytes, const std::function<void(RomImage&)>& edit = {},
                      RebuildContext* context = nullptr) {
        RomImage* image = Parse(bytes);
        if (image == nullptr) return rom_status::kNotParsed;
        if (edit) edit(*image);
        before = ModuleKeys(*image);
        blocks = BlockKeys(*image);
        return context != nullptr ? RomRebuild(*image, *context) : RomRebuild(*image);
    }

    Bytes Output() const {
        const RomImage* image = image_.get();
        return Bytes(image->romData.data(), image->romData.data() + image->romSize);
    }

    // Every byte no structure of the parsed image covers holds its fill byte.
    static void ExpectUntouchedIsFill(const RomImage& image, const Bytes& rom) {
        std::vector<bool> covered(rom.size(), false);
        auto cover = [&](std::uint64_t offset, std::uint64_t size) {
            for (std::uint64_t i = offset; i < offset + size && i < covered.size(); ++i) covered[i] = true;
        };
        cover(image.romSize - image.bootRegionSize - image.padBelowBoot,
              image.bootRegionSize + image.padBelowBoot);
        const std::uint32_t slot = static_cast<std::uint32_t>(image.signature - image.romData.data()) - 10;
        cover(slot, 32);
        RomWalkChain(rom, [&](std::uint32_t link) {
            const std::uint8_t* h = rom.data() + link - 8;
            const std::uint32_t size = h[0] | h[1] << 8 | h[2] << 16 | std::uint32_t{h[3]} << 24;
            cover(link - 8, (h[15] & 0x40) != 0 ? 20 : RomRoundUp4(20 + size));
            return true;
        });
        for (const AreaRecord& area : image.areas) cover(area.offset, area.size);
        for (const BootBlockRecord& block : image.bootBlocks) cover(block.offset, block.size);
        std::size_t stray = 0;
        for (std::size_t i = 0; i < rom.size(); ++i)
            if (!covered[i] && rom[i] != image.fillByte && stray++ < 3)
                ADD_FAILURE() << "byte at 0x" << std::hex << i << " is 0x" << int{rom[i]};
        EXPECT_EQ(stray, 0u);
    }

    // The independent checker agrees: every sum, the slot's place and its covered range.
    static void ExpectLayoutHolds(const Bytes& rom) {
        const qmtest::LayoutReport layout = qmtest::CheckLayout(rom);
        for (const std::string& line : layout.failures) ADD_FAILURE() << "layout: " << line;
        EXPECT_GT(layout.sumsChecked, 2u);
    }

    // The rebuilt bytes: right size, every checksum holding, and a parse with the same modules
    // and blocks as before the rebuild. The re-parsed image stays current.
    RomImage* ExpectRoundTrip(std::uint32_t romSize) {
        const std::vector<ModuleKey> modulesBefore = before;
        const std::vector<BlockKey> blocksBefore = blocks;
        const Bytes out = Output();
        EXPECT_EQ(out.size(), romSize);
        const RomCheckReport report = RomCheckSums(out);
        for (const std::string& line : report.failures) ADD_FAILURE() << line;
        EXPECT_GT(report.sumsChecked, 2u);
        ExpectLayoutHolds(out);
        RomImage* again = Parse(out);
        if (again == nullptr) return nullptr;
        const std::vector<ModuleKey> modulesAfter = ModuleKeys(*again);
        EXPECT_EQ(modulesAfter.size(), modulesBefore.size());
        for (std::size_t i = 0; i < modulesAfter.size() && i < modulesBefore.size(); ++i)
            EXPECT_TRUE(modulesAfter[i] == modulesBefore[i])
                << "module type 0x" << std::hex << int{modulesBefore[i].type} << " / 0x"
                << int{modulesAfter[i].type} << " block " << modulesBefore[i].block
                << " fixed 0x" << modulesBefore[i].fixedAddress << "/0x" << modulesAfter[i].fixedAddress
                << " align " << int{modulesBefore[i].alignment} << "/" << int{modulesAfter[i].alignment}
                << " size " << modulesBefore[i].body.size() << "/" << modulesAfter[i].body.size();
        EXPECT_TRUE(BlockKeys(*again) == blocksBefore);
        ExpectUntouchedIsFill(*again, out);
        return again;
    }

    std::vector<ModuleKey> before;
    std::vector<BlockKey> blocks;

    RomImageHandle image_;  // the test's image: the last one parsed
};

}  // namespace rebuild_test

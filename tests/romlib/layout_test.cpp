// ROM layout over a buffer: signature scan, chain walks in both link forms, module reading,
// rounding, checksums and the build-record list. Fixtures come from the ROM builder.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "romlib/romlib.h"
#include "tests/support/image_fixture.h"
#include "rombuilder/rom_builder.h"

using qmtest::Bytes;
using qmtest::BuiltRom;
using qmtest::ModuleSpec;
using qmtest::Module;
using qmtest::RomBuilder;
using qmtest::Slot;

namespace {

constexpr std::uint32_t k64K = 0x10000;

std::span<const std::uint8_t> View(const BuiltRom& rom) { return rom.bytes; }

// Offset of the link field RomFindModule returned, or nothing.
std::optional<std::uint32_t> Found(const BuiltRom& rom, std::uint8_t mode, std::uint8_t key,
                                   std::uint8_t instance) {
    const std::uint8_t* p = RomFindModule(View(rom), mode, key, instance);
    if (p == nullptr) return std::nullopt;
    return static_cast<std::uint32_t>(p - rom.bytes.data());
}

Bytes ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QUILMARK_TEST_DATA) + "/data/lzh/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::uint8_t SlotFlags(bool flat) { return flat ? qmtest::kSlotFlat : 0; }

// ---- Pure helpers ------------------------------------------------------------------------------

TEST(RomLinks, BothFormsGiveFileOffsets) {
    struct Case {
        std::uint32_t raw;  // the 4 link bytes as a little-endian u32
        std::uint32_t bias;
        std::uint8_t flat;
        std::uint32_t offset;
    } const cases[] = {
        {0xE0000008, 0x80000, 0, 0x60008},  // 512 KiB ROM, E000:0008
        {0xE0000008, 0, 0, 0xE0008},        // 1 MiB ROM
        {0xF000FFF8, 0xC0000, 0, 0x3FFF8},  // 256 KiB ROM, top of the last segment
        {0x00012345, 0, 1, 0x12345},        // flat
        {0x00012345, 0x80000, 1, 0x12345},  // flat ignores the bias
    };
    for (const auto& c : cases) {
        std::uint8_t slot[32] = {};
        qm::StoreLe32(slot + 28, c.raw);
        EXPECT_EQ(RomFirstModuleOffset(slot + 10, c.bias, c.flat), c.offset) << std::hex << c.raw;
        EXPECT_EQ(RomNextModuleOffset(slot + 28, c.bias, c.flat), c.offset) << std::hex << c.raw;
    }
}

TEST(RomRounding, RoundsUpToMultiples) {
    struct Case {
        std::uint32_t n, up4, up16;
    } const cases[] = {{0, 0, 0}, {5, 8, 16}, {8, 8, 16}, {16, 16, 16}, {17, 20, 32}};
    for (const auto& c : cases) {
        EXPECT_EQ(RomRoundUp4(c.n), c.up4) << c.n;
        EXPECT_EQ(RomRoundUp16(c.n), c.up16) << c.n;
    }
}

TEST(RomChecksums, MakeTheWordSumZero) {
    const std::uint8_t words16[] = {0x01, 0x00, 0x02, 0x00};
    EXPECT_EQ(RomChecksum16(words16), 0xFFFD);
    const std::uint8_t one32[] = {0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(RomChecksum32(one32), 0xFFFFFFFFu);
    EXPECT_EQ(RomChecksum32({}), 0u);
    // Only the bytes given are read: a partial last word counts its missing bytes as zero.
    const std::uint8_t buffer[8] = {0x10, 0x20, 0x30, 0x40, 0x05, 0x06, 0xEE, 0xEE};
    EXPECT_EQ(RomChecksum32(std::span(buffer, 6)), 0u - (0x40302010u + 0x0605u));
    EXPECT_EQ(RomChecksum16(std::span(buffer, 5)),
              static_cast<std::uint16_t>(0u - (0x2010u + 0x4030u + 0x05u)));
}

// Long buffers (summed many words at a time) of every length modulo 4, at every offset modulo 4,
// against a sum taken byte by byte here.
TEST(RomChecksums, LongBuffersAtEveryAlignment) {
    std::vector<std::uint8_t> bytes(4099);
    std::uint32_t x = 12345;
    for (auto& b : bytes) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    for (const std::size_t offset : {0u, 1u, 2u, 3u}) {
        for (const std::size_t length : {23u, 24u, 25u, 64u, 1001u, 4094u, 4095u}) {
            SCOPED_TRACE(std::to_string(offset) + "+" + std::to_string(length));
            std::uint32_t sum = 0;
            for (std::size_t i = 0; i < length; ++i)
                sum += static_cast<std::uint32_t>(bytes[offset + i]) << (8 * (i % 4));
            EXPECT_EQ(RomChecksum32(std::span(bytes).subspan(offset, length)), 0u - sum);
        }
    }
}

// ---- Signature scan ----------------------------------------------------------------------------

TEST(RomFindSignature, LooksAtEverySlotButTheLast) {
    struct Case {
        std::uint32_t size;
        std::optional<std::uint32_t> slot;  // where the signature is written
        bool found;
    } const cases[] = {
        {0x8000, 0x0000, true},
        {0x8000, 0x7FC0, true},   // last but one slot
        {0x8000, 0x7FE0, false},  // the last slot is never looked at
        {0x8000, std::nullopt, false},
        {64, 0, true},
        {32, 0, false},           // 32 bytes hold no slot to look at
    };
    for (const auto& c : cases) {
        Bytes rom(c.size, 0xFF);
        if (c.slot) std::memcpy(rom.data() + *c.slot + 10, "ZOQBIOSC", 8);
        const std::uint8_t* sig = RomFindSignature(rom);
        EXPECT_EQ(sig != nullptr, c.found) << c.size << " " << c.slot.value_or(0);
        if (sig != nullptr) {
            EXPECT_EQ(sig - rom.data(), *c.slot + 10);
        }
    }
    EXPECT_EQ(RomFindSignature({}), nullptr);
    // Only slot starts count: a signature at an unaligned place is not a slot.
    Bytes rom(0x8000, 0xFF);
    std::memcpy(rom.data() + 0x100 + 10 + 4, "ZOQBIOSC", 8);
    EXPECT_EQ(RomFindSignature(rom), nullptr);
}

// ---- Chain walks in both link forms ---------------------------------------------------------

class ChainWalk : public ::testing::TestWithParam<bool> {
protected:
    bool flat() const { return GetParam(); }
    RomBuilder Builder(std::uint32_t size = 0x40000) {
        RomBuilder b(size);
        b.SetSlot(Slot(size - k64K - 0x100).Flags(SlotFlags(flat())));
        return b;
    }
};

INSTANTIATE_TEST_SUITE_P(LinkForms, ChainWalk, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Flat" : "Segmented"; });

TEST_P(ChainWalk, FindsByTypeInstanceAndPosition) {
    RomBuilder b = Builder();
    b.AddModule(Module(0x10, {1, 2, 3}).Ids(1, 0));                   // position 0
    b.AddModule(Module(0x20, {9}).Ids(7, 0).Alias(0x0E, 1).Alias(0x0E, 2));  // 1; aliases 2, 3
    b.AddModule(Module(0x0E, Bytes(40, 0x0E)));                       // 4
    b.AddModule(Module(0x10, {4}).Ids(2, 0).At(0x1000));              // 5, low in the ROM
    b.AddModule(Module(0x30, {5}));                                   // 6, last
    const BuiltRom rom = b.Build();
    const auto& link = rom.linkOffsets;
    const auto& alias = rom.aliasLinkOffsets[1];

    struct Case {
        std::uint8_t mode, key, instance;
        std::optional<std::uint32_t> expected;
    } const cases[] = {
        {0, 0x10, 0, link[0]},
        {0, 0x10, 1, link[3]},
        {0, 0x10, 2, std::nullopt},
        {0, 0x0E, 0, link[2]},  // the alias headers of type 0x0E are skipped
        {0, 0x0E, 1, std::nullopt},
        {0, 0x30, 0, link[4]},  // the last module, whose link ends the chain
        {0, 0x20, 0, link[1]},
        {0, 0x55, 0, std::nullopt},
        {1, 0, 0, link[0]},
        {1, 2, 0, alias[0]},  // positions count alias headers
        {1, 3, 0, alias[1]},
        {1, 4, 0, link[2]},
        {1, 6, 0, link[4]},
        {1, 7, 0, std::nullopt},
        {2, 0, 0, std::nullopt},  // unknown mode
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Found(rom, c.mode, c.key, c.instance), c.expected)
            << "mode " << int(c.mode) << " key " << int(c.key) << " instance " << int(c.instance);
    }
}

TEST_P(ChainWalk, PartOfASecondModuleIsItsFirstPart) {
    // T, T with the part flag, T: instance 1 is the module that starts with the part.
    RomBuilder b = Builder();
    b.AddModule(Module(0x44, {1}));
    b.AddModule(Module(0x44, {2}).Flags(qmtest::kStored | qmtest::kPart));
    b.AddModule(Module(0x44, {3}));
    const BuiltRom rom = b.Build();
    EXPECT_EQ(Found(rom, 0, 0x44, 0), rom.linkOffsets[0]);
    EXPECT_EQ(Found(rom, 0, 0x44, 1), rom.linkOffsets[1]);
    EXPECT_EQ(Found(rom, 0, 0x44, 2), std::nullopt);
}

TEST_P(ChainWalk, EmptyChainFindsNothing) {
    const BuiltRom rom = Builder().Build();
    EXPECT_EQ(Found(rom, 1, 0, 0), std::nullopt);
    Bytes out(16);
    EXPECT_EQ(RomReadModule(View(rom), out, 1, 0, 0), 0u);
}

TEST_P(ChainWalk, LinkBackToAnEarlierHeaderEndsTheWalk) {
    for (std::size_t back : {0u, 1u, 2u}) {  // to the first, the middle, itself
        RomBuilder b = Builder();
        b.AddModule(Module(1, {1}));
        b.AddModule(Module(2, {2}));
        b.AddModule(Module(3, {3}));
        BuiltRom rom = b.Build();
        qm::StoreLe32(rom.bytes.data() + rom.linkOffsets[2],
                      RomBuilder::EncodeLink(rom.linkOffsets[back], flat(), rom.bias));
        EXPECT_EQ(Found(rom, 0, 3, 0), rom.linkOffsets[2]) << back;
        EXPECT_EQ(Found(rom, 0, 1, 1), std::nullopt) << back;  // the first module is not seen twice
        EXPECT_EQ(Found(rom, 0, 9, 0), std::nullopt) << back;
        EXPECT_EQ(Found(rom, 1, 3, 0), std::nullopt) << back;
    }
}

TEST_P(ChainWalk, WalkReportsHowTheChainEnds) {
    RomBuilder b = Builder();
    b.AddModule(Module(1, {1}));
    b.AddModule(Module(2, {2}).Alias(0x21));
    b.AddModule(Module(3, {3}));
    const BuiltRom good = b.Build();
    const std::vector<std::uint32_t> order = {good.linkOffsets[0], good.linkOffsets[1],
                                              good.aliasLinkOffsets[1][0], good.linkOffsets[2]};
    struct Case {
        const char* what;
        std::optional<std::uint32_t> lastLink;  // raw value for the last header's link
        RomChainEnd end;
    } const cases[] = {
        {"end marker", std::nullopt, RomChainEnd::kEnd},
        {"back to the first", RomBuilder::EncodeLink(order[0], flat(), good.bias), RomChainEnd::kLoop},
        {"past the end", RomBuilder::EncodeLink(0x40000 - 4, flat(), good.bias), RomChainEnd::kOutside},
    };
    for (const auto& c : cases) {
        BuiltRom rom = good;
        if (c.lastLink) qm::StoreLe32(rom.bytes.data() + order.back(), *c.lastLink);
        std::vector<std::uint32_t> seen;
        EXPECT_EQ(RomWalkChain(View(rom), [&](std::uint32_t link) {
                      seen.push_back(link);
                      return true;
                  }),
                  c.end)
            << c.what;
        EXPECT_EQ(seen, order) << c.what;
    }
    std::size_t visits = 0;
    EXPECT_EQ(RomWalkChain(View(good), [&](std::uint32_t) { return ++visits < 2; }),
              RomChainEnd::kStopped);
    EXPECT_EQ(visits, 2u);
    EXPECT_EQ(RomWalkChain(Bytes(0x1000, 0xFF), [](std::uint32_t) { return true; }),
              RomChainEnd::kNoSignature);
}

TEST_P(ChainWalk, HeaderPartlyOutsideTheBufferIsOutside) {
    constexpr std::uint32_t kSize = 0x40000;
    struct Case {
        std::uint32_t target;  // link field offset the first link names
        bool inside;
    } const cases[] = {
        {kSize - 12, true},   // header is the last 20 bytes
        {kSize - 11, false},  // one byte over the end
        {kSize - 1, false},
        {8, true},            // header at offset 0
        {7, false},           // header would start before the buffer
        {0, false},
    };
    for (const auto& c : cases) {
        RomBuilder b = Builder(kSize);
        BuiltRom rom = b.Build();
        // A header with the part flag, so a read also has to follow its link.
        if (c.inside) {
            std::uint8_t* h = rom.bytes.data() + c.target - 8;
            qm::StoreLe32(h, 0);           // size 0
            qm::StoreLe32(h + 8, 0xFFFFFFFF);
            h[14] = 0x66;
            h[15] = qmtest::kStored;
        }
        qm::StoreLe32(rom.bytes.data() + rom.slotOffset + 28,
                      RomBuilder::EncodeLink(c.target, flat(), rom.bias));
        EXPECT_EQ(Found(rom, 1, 0, 0).has_value(), c.inside) << std::hex << c.target;
    }
}

TEST_P(ChainWalk, BodyPartlyOutsideReadsNothing) {
    RomBuilder b = Builder();
    b.AddModule(Module(0x0E, {1, 2, 3, 4}).Size(0x80000));  // size beyond the ROM
    b.AddModule(Module(0x0F, {1, 2, 3, 4}).Size(0xFFFFFFF0));
    const BuiltRom rom = b.Build();
    Bytes out(0x100000);
    EXPECT_EQ(RomReadModule(View(rom), out, 0, 0x0E, 0), 0u);
    EXPECT_EQ(RomReadModule(View(rom), out, 0, 0x0F, 0), 0u);
}

TEST_P(ChainWalk, ReadsStoredBodyIntoOut) {
    RomBuilder b = Builder();
    b.AddModule(Module(0x0E, {10, 20, 30, 40, 50}));
    const BuiltRom rom = b.Build();
    Bytes out(6, 0xAA);
    EXPECT_EQ(RomReadModule(View(rom), out, 0, 0x0E, 0), 5u);
    EXPECT_EQ(out, (Bytes{10, 20, 30, 40, 50, 0xAA}));
    // An out buffer too small for the body gets nothing.
    Bytes small(4, 0xAA);
    EXPECT_EQ(RomReadModule(View(rom), small, 0, 0x0E, 0), 0u);
    EXPECT_EQ(small, Bytes(4, 0xAA));
}

TEST_P(ChainWalk, JoinsMultiPartModule) {
    // Pieces of 3 and 5 bytes, the last part's size field says 10: 3, 5, then its first 2 bytes.
    RomBuilder b = Builder();
    b.AddModule(Module(0x01, {0}));
    const std::size_t first = b.AddMultiPart(Module(0x0E).Ids(3, 0),
                                             {{1, 2, 3}, {4, 5, 6, 7, 8}, {9, 10, 0xEE, 0xEE}}, 10);
    b.AddModule(Module(0x0E, {0x77}));
    const BuiltRom rom = b.Build();
    EXPECT_EQ(Found(rom, 0, 0x0E, 0), rom.linkOffsets[first]);
    EXPECT_EQ(Found(rom, 0, 0x0E, 1), rom.linkOffsets[first + 3]);

    Bytes out(12, 0xAA);
    ASSERT_EQ(RomReadModule(View(rom), out, 0, 0x0E, 0), 10u);
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xAA, 0xAA}));
    Bytes one(4, 0xAA);
    EXPECT_EQ(RomReadModule(View(rom), one, 0, 0x0E, 1), 1u);
    EXPECT_EQ(one[0], 0x77);
    // The joined body must fit out.
    Bytes small(9, 0xAA);
    EXPECT_EQ(RomReadModule(View(rom), small, 0, 0x0E, 0), 0u);
    EXPECT_EQ(small, Bytes(9, 0xAA));
}

TEST_P(ChainWalk, BrokenPartRunsReadNothing) {
    struct Case {
        const char* what;
        std::optional<std::uint32_t> total;
        bool selfLoop;
        bool lastIsPart;
    } const cases[] = {
        {"pieces exceed the total", 7, false, false},
        {"part linked to itself", std::nullopt, true, false},
        {"chain ends inside the run", std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        RomBuilder b = Builder();
        const std::size_t first =
            b.AddMultiPart(Module(0x0E), {{1, 2, 3}, {4, 5, 6, 7, 8}, {9, 10}}, c.total);
        BuiltRom rom = b.Build();
        if (c.selfLoop)
            qm::StoreLe32(rom.bytes.data() + rom.linkOffsets[first + 1],
                          RomBuilder::EncodeLink(rom.linkOffsets[first + 1], flat(), rom.bias));
        if (c.lastIsPart) rom.bytes[rom.linkOffsets[first + 2] + 7] |= qmtest::kPart;
        Bytes out(64, 0xAA);
        EXPECT_EQ(RomReadModule(View(rom), out, 1, 0, 0), 0u) << c.what;
        EXPECT_EQ(out, Bytes(64, 0xAA)) << c.what;
    }
}

TEST_P(ChainWalk, ExpandsCompressedBody) {
    const Bytes stream = ReadFixture("binary.lzs");
    const Bytes original = ReadFixture("binary.bin");
    ASSERT_FALSE(stream.empty());
    ASSERT_FALSE(original.empty());
    RomBuilder b = Builder();
    b.AddModule(Module(0x0E, stream).Compressed());
    const BuiltRom rom = b.Build();
    Bytes out(original.size() + 16, 0xAA);
    ASSERT_EQ(RomReadModule(View(rom), out, 0, 0x0E, 0), original.size());
    EXPECT_TRUE(std::equal(original.begin(), original.end(), out.begin()));
    EXPECT_EQ(out.back(), 0xAA);
    // An expanded size that does not fit out: nothing is written.
    Bytes small(original.size() - 1, 0xAA);
    EXPECT_EQ(RomReadModule(View(rom), small, 0, 0x0E, 0), 0u);
    EXPECT_EQ(small, Bytes(original.size() - 1, 0xAA));
}

TEST(ChainWalkForm, LinkFormComesFromTheSlotFlag) {
    // Same ROM bytes, flag flipped: a segmented link read as flat points elsewhere.
    RomBuilder b(0x80000);
    b.SetSlot(Slot(0x70000));
    b.AddModule(Module(0x0E, {1}).At(0x60000));
    BuiltRom rom = b.Build();
    EXPECT_EQ(Found(rom, 1, 0, 0), 0x60008u);
    EXPECT_EQ(qm::LoadLe32(rom.bytes.data() + 0x70000 + 28), 0xE0000008u);  // E000:0008
    rom.bytes[0x70000 + 6] |= qmtest::kSlotFlat;
    EXPECT_EQ(Found(rom, 1, 0, 0), std::nullopt);  // 0xE0000008 as a file offset is outside
}

TEST(ChainWalkForm, OneMegabyteRomHasNoBias) {
    RomBuilder b(0x100000);
    b.SetSlot(Slot(0xE0000));
    b.AddModule(Module(0x0E, {1}).At(0xA0000));
    const BuiltRom rom = b.Build();
    EXPECT_EQ(rom.bias, 0u);
    EXPECT_EQ(qm::LoadLe32(rom.bytes.data() + 0xE0000 + 28), 0xA0000008u);
    EXPECT_EQ(Found(rom, 1, 0, 0), 0xA0008u);
}

// ---- Build records ---------------------------------------------------------------------------

class BuildRecords : public qmtest::ImageTest {
protected:

    // Records as (next, tag) frames with 3 payload bytes each, laid out from offset 0.
    void SetArea(const std::vector<std::pair<std::uint16_t, std::uint8_t>>& frames,
                 std::uint32_t size) {
        image->recordArea.assign(size, 0);
        std::uint32_t at = 0;
        for (const auto& [next, tag] : frames) {
            qm::StoreLe16(image->recordArea.data() + at, next);
            image->recordArea[at + 2] = tag;
            image->recordArea[at + 3] = 1;
            image->recordArea[at + 4] = 3;
            at += 8;
        }
    }
    std::optional<std::size_t> Find(std::uint8_t tag) {
        const auto span = RomFindBuildRecord(*image, tag);
        if (span.empty()) return std::nullopt;
        EXPECT_EQ(span.data() + span.size(), image->recordArea.data() + image->recordArea.size());
        return span.data() - image->recordArea.data();
    }
};

TEST_F(BuildRecords, FollowsNextOffsetsAndStopsWhenTheyDoNotMoveForward) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> frames;
        std::uint32_t size;
        std::uint8_t tag;
        std::optional<std::size_t> at;
    } const cases[] = {
        {"first", {{8, 0x10}, {16, 0x20}, {24, 0x30}}, 24, 0x10, 0},
        {"last", {{8, 0x10}, {16, 0x20}, {24, 0x30}}, 24, 0x30, 16},
        {"missing", {{8, 0x10}, {16, 0x20}, {24, 0x30}}, 24, 0x40, std::nullopt},
        {"next points back", {{8, 0x10}, {0, 0x20}, {24, 0x30}}, 24, 0x30, std::nullopt},
        {"next stands still", {{8, 0x10}, {8, 0x20}}, 24, 0x20, 8},
        {"next stands still, tag later", {{8, 0x10}, {8, 0x20}, {24, 0x30}}, 24, 0x30, std::nullopt},
        {"frame cut by the end", {{8, 0x10}, {0x15, 0x20}}, 24, 0x40, std::nullopt},
    };
    for (const auto& c : cases) {
        SetArea(c.frames, c.size);
        EXPECT_EQ(Find(c.tag), c.at) << c.what;
    }
}

TEST_F(BuildRecords, NoAreaFindsNothing) {
    EXPECT_TRUE(RomFindBuildRecord(*image, 0x10).empty());
}

}  // namespace

namespace {

// The fixture builder's own structures, read back by hand and with the library's checksums.
TEST(FixtureBuilder, WritesBlocksAndChecksumsThatCancel) {
    RomBuilder b(0x40000);
    b.SetSlot(Slot(0x2FFE0));
    b.AddModule(Module(0x20, {1, 2, 3, 4, 5}).Alias(0x21, 9, 9));
    b.AddMultiPart(Module(0x0E), {{1, 2, 3}, {4, 5, 6, 7, 8}, {9, 10}});
    b.AddBlock(qmtest::Block(0x38000, 0x1000)
                   .FillWith(0x00)
                   .Add(Module(0x50, {7, 7, 7}))
                   .Add(Module(0x51, {8}).Alias(0x52)));
    const BuiltRom rom = b.Build();
    const std::uint8_t* base = rom.bytes.data();

    // Module and alias header sums are zero; a non-final part carries 0xFFFFFFFF.
    const std::uint32_t m = rom.linkOffsets[0] - 8;
    EXPECT_EQ(RomChecksum32(std::span(base + m, 20 + 5)), 0u);
    EXPECT_EQ(RomChecksum32(std::span(base + rom.aliasLinkOffsets[0][0] - 8, 20)), 0u);
    EXPECT_EQ(qm::LoadLe32(base + rom.linkOffsets[1] - 4), 0xFFFFFFFFu);
    EXPECT_EQ(base[rom.aliasLinkOffsets[0][0] + 7], 0x80 | 0x40);

    // The block: header fields, its own block-relative chain, sums that cancel.
    const std::uint8_t* block = base + 0x38000;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), 8), "ZOQNCBLK");
    EXPECT_EQ(qm::LoadLe16(block + 8), 24);
    EXPECT_EQ(qm::LoadLe32(block + 12), 0x1000u);
    const auto& links = rom.blocks[0].linkOffsets;
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(qm::LoadLe32(block + 20), links[0]);
    EXPECT_EQ(qm::LoadLe32(block + links[0]), links[1]);
    EXPECT_EQ(qm::LoadLe32(block + links[1]), links[1] - 20);  // then its alias below it
    EXPECT_EQ(qm::LoadLe32(block + links[1] - 20), 0xFFFFFFFFu);
    EXPECT_EQ(RomChecksum16(std::span(block, 24)), 0u);
    Bytes copy(block, block + 0x1000);  // the block sum counts the header checksum as 0
    qm::StoreLe16(copy.data() + 10, 0);
    EXPECT_EQ(RomChecksum32(copy), 0u);

    // Descriptions that do not fit are refused, not written half.
    RomBuilder tooBig(0x8000);
    tooBig.SetSlot(Slot(0x100));
    tooBig.AddModule(Module(1, Bytes(0x200)));
    EXPECT_THROW(tooBig.Build(), std::runtime_error);
    RomBuilder overlap(0x8000);
    overlap.SetSlot(Slot(0x7000));
    overlap.AddModule(Module(1, Bytes(64)).At(0x1000));
    overlap.AddModule(Module(2, Bytes(64)).At(0x1020));
    EXPECT_THROW(overlap.Build(), std::runtime_error);
}

}  // namespace

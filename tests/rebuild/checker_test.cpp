// The two checkers of rebuilt ROMs, the library's (RomCheckSums, behind verify) and the
// independent one of the tests, against one damage table: each damage is reported by both, in
// their own words, and what was written after a sum was taken is no damage to either.
#include "common/bytes.h"
#include "tests/rebuild/rebuild_harness.h"
#include "tests/support/rom_shapes.h"

namespace {

using namespace qmtest;
using namespace rebuild_test;

std::string DataPath(const std::string& name) {
    return std::string(QUILMARK_TEST_DATA) + "/data/" + name;
}

std::uint32_t OffsetOf(const Bytes& rom, const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p - rom.data());
}

void Store32(Bytes& b, std::size_t at, std::uint32_t v) { qm::StoreLe32(b.data() + at, v); }

// Simple layout, segmented links, 512 KiB: an extended boot block with one module, three
// main-chain modules.
Bytes SimpleRom() {
    RomBuilder b = ExtendedBootBlockRom({Module(0x50, Bytes(30, 7))});
    b.AddModule(Module(0x0E, Bytes(300, 9)));
    b.AddModule(Module(0x01, Bytes(40, 3)));
    b.AddModule(StoredRecordModule(RecordList(ExtendedBootBlockRecords())));
    return b.Build().bytes;
}

Bytes ExtendedRom() {
    RomBuilder b = ExtendedLayoutRom(ReadFileBytes(DataPath("lzh/text.lzs")));
    b.Put(0x70000, {0xFD, 0x7F});  // the boot block's first word names the NCB area
    return b.Build().bytes;
}

struct Damage {
    const char* name;
    bool extended;
    std::function<void(Bytes&)> apply;
    const char* library;      // a text RomCheckSums reports; null: it reports nothing
    const char* independent;  // a text CheckLayout reports; null: it reports nothing
};

bool Reports(const std::vector<std::string>& failures, const char* text) {
    return std::any_of(failures.begin(), failures.end(),
                       [&](const std::string& f) { return f.find(text) != std::string::npos; });
}

class Checkers : public RebuildTest {};

TEST_F(Checkers, EachDamageIsReportedByBoth) {
    ASSERT_EQ(Rebuild(SimpleRom()), rom_status::kOk);
    const Bytes simple = Output();
    ASSERT_EQ(Rebuild(ExtendedRom()), rom_status::kOk);
    const Bytes extended = Output();
    for (const Bytes* good : {&simple, &extended}) {
        ASSERT_TRUE(RomCheckSums(*good).Ok());
        ExpectLayoutHolds(*good);
    }

    const auto slot = [](const Bytes& rom) { return OffsetOf(rom, RomFindSignature(rom)) - 10; };
    const auto header = [](const Bytes& rom, std::uint8_t type) {
        return OffsetOf(rom, RomFindModule(rom, 0, type, 0)) - 8;
    };
    const std::uint32_t ebb = 0x6C000;
    const Damage table[] = {
        {"module body", false, [&](Bytes& r) { r[header(r, 0x0E) + 100] ^= 1; },
         "module checksum does not hold", "module sum is not zero"},
        {"module header id", false, [&](Bytes& r) { r[header(r, 0x01) + 16] ^= 1; },
         "module checksum does not hold", "module sum is not zero"},
        {"slot checksum", false, [&](Bytes& r) { r[slot(r) + 24] ^= 1; }, "checksum over",
         "signature slot sum is not zero"},
        // The range shrunk by 64 bytes with a sum made to hold over it: only the independent
        // checker knows where the range has to start.
        {"slot range shrunk, its sum made to hold", false,
         [&](Bytes& r) {
             const std::uint32_t s = slot(r);
             const std::uint16_t units = static_cast<std::uint16_t>(qm::LoadLe16(r.data() + s + 22) - 8);
             qm::StoreLe16(r.data() + s + 22, units);
             Store32(r, s + 24, 0);
             const std::uint32_t end = s + 32;
             Store32(r, s + 24, RomChecksum32(std::span(r).subspan(end - units * 8u, units * 8u)));
         },
         nullptr, "where it must cover"},
        {"boot block byte", false, [](Bytes& r) { r[0x70010] ^= 1; }, "boot block (",
         "boot block sum is not zero"},
        {"extended boot block module", false, [&](Bytes& r) { r[ebb + 24 + 20 + 3] ^= 1; },
         "block checksum does not hold", "block sum is not zero"},
        {"extended boot block header sum", false, [&](Bytes& r) { r[ebb + 10] ^= 1; },
         "header checksum does not hold", "header sum is not zero"},
        {"extended boot block chain leaves it", false, [&](Bytes& r) { Store32(r, ebb + 20, 0x7FFFFFF0); },
         "module chain leaves the block or loops", "module chain leaves the block or loops"},
        {"extended boot block larger than the boot region", false,
         [&](Bytes& r) { Store32(r, ebb + 12, 0x00FFFFF0); }, "exceeds the boot region",
         "boot region does not fit"},
        {"first link outside the ROM", false, [&](Bytes& r) { Store32(r, slot(r) + 28, 0x0000FFF0); },
         "a link leads outside the ROM", "leads outside the ROM"},
        {"chain back to its first header", false,
         [&](Bytes& r) {
             const std::uint32_t first = OffsetOf(r, RomFindModule(r, 1, 0, 0));
             Store32(r, header(r, 0x80) + 8, RomBuilder::EncodeLink(first, false, 0x80000));
         },
         "leads back to an earlier header", "leads back to an earlier header"},
        {"no signature", false, [&](Bytes& r) { r[slot(r) + 10] = 'X'; }, "no signature slot",
         "no signature slot"},
        {"NCB block byte", true, [](Bytes& r) { r[0x40800] ^= 1; }, "block checksum does not hold",
         "block sum is not zero"},
        {"BBFS block byte", true, [](Bytes& r) { r[0x78800] ^= 1; }, "block checksum does not hold",
         "block sum is not zero"},
        {"slot range in the extended layout", true, [](Bytes& r) { r[0x10] ^= 1; }, "checksum over",
         "signature slot sum is not zero"},
        // Data areas are written after the slot's sum was taken: their bytes are no damage.
        {"data area byte", true, [](Bytes& r) { r[0x42010] ^= 1; }, nullptr, nullptr},
    };
    for (const Damage& d : table) {
        SCOPED_TRACE(d.name);
        Bytes bad = d.extended ? extended : simple;
        d.apply(bad);
        const RomCheckReport library = RomCheckSums(bad);
        const LayoutReport independent = CheckLayout(bad);
        if (d.library == nullptr) {
            EXPECT_TRUE(library.Ok()) << library.failures.front();
        } else {
            EXPECT_TRUE(Reports(library.failures, d.library));
        }
        if (d.independent == nullptr) {
            EXPECT_TRUE(independent.Ok()) << independent.failures.front();
        } else {
            EXPECT_TRUE(Reports(independent.failures, d.independent));
        }
    }
}

// The slot lies at the top of the highest gap of the module area: right below the boot region
// in the simple layout, and below the highest fixed item's gap in the extended one.
TEST_F(Checkers, IndependentCheckerPlacesTheSlot) {
    ASSERT_EQ(Rebuild(SimpleRom()), rom_status::kOk);
    LayoutReport report = CheckLayout(Output());
    EXPECT_FALSE(report.extendedLayout);
    EXPECT_EQ(report.expectedSlotOffset, 0x6C000u - 32);
    EXPECT_EQ(report.slotOffset, report.expectedSlotOffset);

    ASSERT_EQ(Rebuild(ExtendedRom()), rom_status::kOk);
    report = CheckLayout(Output());
    EXPECT_TRUE(report.extendedLayout);
    EXPECT_EQ(report.expectedSlotOffset, 0x60000u - 32);
    EXPECT_TRUE(report.Ok());
}

}  // namespace

// The rebuild's edge cases: record list, placement order, links, aliases, best fit, splitting,
// compression choices, the build stamp, and the failures with their shortfalls.
#include <random>

#include "common/bytes.h"

#include "rebuild/rebuild_space.h"
#include "tests/rebuild/rebuild_harness.h"
#include "tests/support/rom_shapes.h"

namespace {

using namespace qmtest;
using namespace rebuild_test;

Bytes Noise(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(gen());
    return b;
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

// A 512 KiB segmented ROM with three stored modules and the basic records.
Bytes PlainRom(std::vector<RecordSpec> extra = {}) {
    RomBuilder b = BasicRom(0x80000, false);
    b.AddModule(Module(0x0E, Bytes(12, 1)).Ids(1, 1));
    b.AddModule(Module(0x01, Bytes(100, 2)));
    b.AddModule(Module(0x02, Bytes(36, 3)));
    std::vector<RecordSpec> records = BasicRecords(false);
    records.insert(records.end(), extra.begin(), extra.end());
    b.AddModule(StoredRecordModule(RecordList(records)));
    return b.Build().bytes;
}

// 512 KiB extended layout whose areas leave free regions of 0xFF8 (bottom), 0x240, 0x400 and
// 0x1000 (top, with the slot) bytes.
Bytes RegionsRom() {
    RomBuilder b = BasicRom(0x80000, false);
    b.SetSlot(Slot(0x6FFE0));
    b.AddModule(Module(0x0E, Bytes(12, 1)).Ids(1, 1));
    std::vector<RecordSpec> records = BasicRecords(false);
    records.push_back(BlockListRecord({{0, 0xFF, 0x1000, 0x1000},
                                       {0, 0xFF, 0x2240, 0xDC0},
                                       {0, 0xFF, 0x3400, 0x6F000 - 0x3400}}));
    b.AddModule(StoredRecordModule(RecordList(records)));
    return b.Build().bytes;
}

// Replaces module `index` the way the logo layer does: add, copy, replace, delete the added one.
void ReplaceBody(RomImage& image, std::uint16_t index, const Bytes& body, std::uint8_t request) {
    ModuleRequest r{};
    r.type = image.modules[index].header.type;
    r.idA = image.modules[index].header.idA;
    r.idB = image.modules[index].header.idB;
    r.compressRequest = request;
    r.data.assign(body.begin(), body.end());
    ASSERT_EQ(RomAddModule(image, r), rom_status::kOk);
    const ModuleRecord copy = image.modules[image.moduleCount - 1];
    ASSERT_EQ(RomReplaceModule(image, index, copy), rom_status::kOk);
    ASSERT_EQ(RomDeleteModule(image, static_cast<std::uint16_t>(image.moduleCount - 1)), rom_status::kOk);
}

std::uint16_t IndexOf(const RomImage& image, std::uint8_t type) {
    return RomFindModuleIndex(&image, type, 0, 0);
}

using RebuildSteps = RebuildTest;

TEST_F(RebuildSteps, RecordListAndItsNextOffsets) {
    struct Case {
        const char* name;
        std::vector<RecordSpec> extra;
        std::vector<std::uint8_t> tags;
        std::vector<std::uint16_t> next;
    };
    const Case cases[] = {
        {"basic", {}, {0x60, 0x10, 0x20, 0x2F, 0x30}, {9, 16, 29, 42, 0xFFFF}},
        {"ncb area", {NcbAreaRecord(0x9008, 0x100)}, {0x60, 0x10, 0x20, 0x21, 0x2F, 0x30},
         {9, 16, 29, 42, 55, 0xFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes rom = PlainRom(c.extra);
        if (!c.extra.empty()) {
            rom[0x70000] = 0xFD;  // the boot block's first word names the NCB area at 0x9000
            rom[0x70001] = 0x8F;
            std::fill(rom.begin() + 0x79000, rom.begin() + 0x79108, 0);
        }
        ASSERT_EQ(Rebuild(rom), rom_status::kOk);
        const RomImage& image = *image_.get();
        ASSERT_EQ(image.recordArea.size(), 5 + 4 + 7 + 13 * (c.tags.size() - 2));
        std::size_t at = 0;
        for (std::size_t k = 0; k < c.tags.size(); ++k) {
            EXPECT_EQ(image.recordArea[at + 2], c.tags[k]) << k;
            const auto next = static_cast<std::uint16_t>(image.recordArea[at] | image.recordArea[at + 1] << 8);
            EXPECT_EQ(next, c.next[k]) << k;
            at = next;
        }
        const Bytes out = Output();
        const std::uint8_t* link = RomFindModule(out, 0, 0x80, 0);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(Le32(out, link - out.data() - 8), RomRoundUp4(static_cast<std::uint32_t>(image.recordArea.size())));
    }
    // The basic list is 55 bytes, so its module holds 56.
    ASSERT_EQ(Rebuild(PlainRom()), rom_status::kOk);
    EXPECT_EQ(image_.get()->recordArea.size(), 55u);
}

TEST_F(RebuildSteps, SimpleLayoutPacksInTableOrderBelowTheSlot) {
    ASSERT_EQ(Rebuild(PlainRom()), rom_status::kOk);
    const RomImage& image = *image_.get();
    const Bytes out = Output();
    std::vector<std::uint32_t> links;
    RomWalkChain(out, [&](std::uint32_t link) { links.push_back(link); return true; });
    ASSERT_EQ(links.size(), 4u);  // three modules, then the build records
    std::uint32_t top = 0x80000 - 0x10000 - 32;
    const std::uint32_t spaces[] = {32, 120, 56};
    const std::uint8_t types[] = {0x0E, 0x01, 0x02};
    for (int k = 0; k < 3; ++k) {
        top -= spaces[k];
        EXPECT_EQ(links[k], top + 8) << k;
        EXPECT_EQ(out[links[k] + 6], types[k]) << k;
    }
    EXPECT_EQ(links[3] - 8, (top - 20 - 56) & ~7u);
    EXPECT_EQ(image.signature - image.romData.data(), 0x80000 - 0x10000 - 32 + 10);
}

TEST_F(RebuildSteps, LinkForms) {
    struct Case {
        std::uint32_t romSize;
        std::uint8_t flat;
        std::uint32_t linkOffset;
        std::uint32_t expected;
    };
    const Case cases[] = {{0x80000, 0, 0x7FFF4, 0xFFFE0014}, {0x80000, 0, 0x60008, 0xE0000008},
                          {0x80000, 1, 0x7FFF4, 0x7FFF4},    {0x100000, 0, 0x12345, 0x12330015},
                          {0x200000, 0, 0x12345, 0x12330015},
                          // No segmented form reaches it: refused (expected 0), nothing written.
                          {0x200000, 0, 0x150008, 0},        {0x100000, 0, 0x4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linkOffset);
        image_ = RomCreate();
        ASSERT_NE(image_, nullptr);
        RomImage& image = *image_;
        image.romSize = c.romSize;
        image.flatLinks = c.flat;
        RebuildContext context;
        context.image = &image;
        context.romData.assign(c.romSize, 0xFF);
        context.romSize = image.romSize;
        std::uint8_t* const rom = context.romData.data();
        context.rebuildSignature = rom + 0x1000 + 10;
        context.lastLink = context.rebuildSignature;
        if (c.expected == 0) {
            EXPECT_EQ(RebuildLinkModule(context, c.linkOffset), rom_status::kOutsideRom);
            EXPECT_EQ(qm::LoadLe32(rom + 0x1000 + 28), 0xFFFFFFFFu);
            continue;
        }
        ASSERT_EQ(RebuildLinkModule(context, c.linkOffset), rom_status::kOk);
        EXPECT_EQ(qm::LoadLe32(rom + 0x1000 + 28), c.expected);
        EXPECT_EQ(qm::LoadLe32(rom + c.linkOffset), 0xFFFFFFFFu);
        EXPECT_EQ(context.lastLink, rom + c.linkOffset);
        // The link read back leads to the link field.
        EXPECT_EQ(RomFirstModuleOffset(context.rebuildSignature, c.flat ? 0 : (0x100000 - c.romSize) % 0x100000, c.flat),
                  c.linkOffset);
    }
}

TEST_F(RebuildSteps, AliasHeadersLieBelowTheirModuleAndFollowItOnTheChain) {
    RomBuilder b = BasicRom(0x80000, false);
    b.AddModule(Module(0x20, Bytes(40, 2)).Ids(7, 8).Flags(0x90).Alias(0x21, 9, 1).Alias(0x22, 9, 2));
    b.AddModule(StoredRecordModule(RecordList(BasicRecords(false))));
    ASSERT_EQ(Rebuild(b.Build().bytes), rom_status::kOk);
    const Bytes out = Output();
    std::vector<std::uint32_t> links;
    RomWalkChain(out, [&](std::uint32_t link) { links.push_back(link); return true; });
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[1], links[0] - 20);
    EXPECT_EQ(links[2], links[0] - 40);
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(Le32(out, links[k] - 8), 40u) << k;         // the module's size
        EXPECT_EQ(out[links[k] + 7], 0x90 | 0x40) << k;       // its flags plus 0x40
        EXPECT_EQ(out[links[k] + 6], 0x20 + k) << k;          // the alias's own type
    }
}

TEST_F(RebuildSteps, AlignedModuleBodyStartsOnItsAlignment) {
    // A plain module, and a type-0x20 module whose alias header lies below its header, packed
    // (simple layout) and by best fit (an area makes the layout extended).
    const auto aliased = [](bool extended) {
        RomBuilder b = BasicRom(0x80000, false);
        b.AddModule(Module(0x0E, Bytes(12, 1)));
        b.AddModule(Module(0x20, Bytes(100, 2)).Ids(7, 8).Alias(0x21, 9, 1));
        std::vector<RecordSpec> records = BasicRecords(false);
        records.push_back(ListedModulesRecord({{1, 16, 0xFFFFFFFF}}));
        if (extended) records.push_back(BlockListRecord({{0, 0xFF, 0x1004, 0x1000}}));
        b.AddModule(StoredRecordModule(RecordList(records)));
        return b.Build().bytes;
    };
    const std::pair<Bytes, std::uint8_t> cases[] = {
        {PlainRom({ListedModulesRecord({{1, 16, 0xFFFFFFFF}})}), 0x01},
        {aliased(false), 0x20},
        {aliased(true), 0x20}};
    for (const auto& [rom, type] : cases) {
        SCOPED_TRACE(int{type});
        ASSERT_EQ(Rebuild(rom), rom_status::kOk);
        RomImage* again = ExpectRoundTrip(0x80000);
        ASSERT_NE(again, nullptr);
        const ModuleRecord& m = again->modules[IndexOf(*again, type)];
        EXPECT_EQ(m.alignment, 16);
        EXPECT_EQ((m.romOffset + 12) % 16, 0u);
    }
}

TEST_F(RebuildSteps, BestFitPlacesTheLargerGroupOneModuleFirstIntoTheSmallestRegion) {
    ASSERT_EQ(Rebuild(RegionsRom(), [](RomImage& image) {
                  for (const auto& [type, size] : {std::pair{0x41, 0x200}, std::pair{0x42, 0x21C}}) {
                      ModuleRequest r{};
                      r.type = static_cast<std::uint8_t>(type);
                      r.data.assign(size, static_cast<std::uint8_t>(type));
                      ASSERT_EQ(RomAddModule(image, r), rom_status::kOk);
                  }
                  EXPECT_EQ(image.modules[image.moduleCount - 1].placementGroup, 1);
              }),
              rom_status::kOk);
    RomImage* again = ExpectRoundTrip(0x80000);
    ASSERT_NE(again, nullptr);
    // 0x42 (space 0x230) takes the 0x240 region; 0x41 (0x214) then takes the 0x400 one.
    EXPECT_EQ(again->modules[IndexOf(*again, 0x42)].romOffset, 0x2000u + 8);
    EXPECT_EQ(again->modules[IndexOf(*again, 0x41)].romOffset, 0x3000u + 8);
}

TEST_F(RebuildSteps, FreeRegionsKeepClearOfEveryFixedModuleByte) {
    // A body 2 bytes past a 16-byte boundary, and one on it: rounding the body address up, then
    // taking the rounded headers off, starts above the header in the first case.
    for (const std::uint32_t header : {0x5000Eu, 0x50000u - 4}) {
        SCOPED_TRACE(header);
        RomBuilder b = BasicRom(0x80000, false);
        b.AddModule(Module(0x0E, Bytes(12, 1)));
        b.AddModule(Module(0x03, Bytes(12, 3)).At(header));
        std::vector<RecordSpec> records = BasicRecords(false);
        records.push_back(ListedModulesRecord({{0, 0, 0x80000 + header + 20}}));
        b.AddModule(StoredRecordModule(RecordList(records)));
        RebuildContext context;
        ASSERT_EQ(Rebuild(b.Build().bytes, {}, &context), rom_status::kOk);
        const std::uint32_t low = 0x80000 + header, high = low + 32;
        for (const FreeRegion& r : context.freeRegions) {
            EXPECT_TRUE(r.end <= low || r.start >= high) << std::hex << r.start << "-" << r.end;
        }
        ExpectRoundTrip(0x80000);
    }
}

TEST_F(RebuildSteps, IncompressibleLogoFitsOnlyInPiecesAndReadsBackWhole) {
    const Bytes logo = Noise(0x1800, 1);
    ASSERT_EQ(Rebuild(RegionsRom(), [&](RomImage& image) { ReplaceBody(image, IndexOf(image, 0x0E), logo, 1); }),
              rom_status::kOk);
    const Bytes out = Output();
    const std::uint8_t* signature = RomFindSignature(out);
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature[6 - 10] & 0x04, 0x04);

    std::vector<std::uint32_t> parts;
    RomWalkChain(out, [&](std::uint32_t link) {
        if (out[link + 6] == 0x0E) parts.push_back(link);
        return true;
    });
    ASSERT_GE(parts.size(), 3u);
    std::uint32_t pieces = 0;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        EXPECT_EQ(out[parts[k] + 7], 0x80 | 0x20) << k;  // stored, and a part
        EXPECT_EQ(out[parts[k] + 4] | out[parts[k] + 5] << 8, 0xFFFF) << k;
        EXPECT_EQ(Le32(out, parts[k] - 4), 0xFFFFFFFFu) << k;
        pieces += Le32(out, parts[k] - 8);
    }
    EXPECT_EQ(parts.front(), 8u + 8);  // the lowest region that holds headers and 16 bytes
    EXPECT_EQ(out[parts.back() + 7], 0x80);
    EXPECT_EQ(Le32(out, parts.back() - 8), logo.size());
    EXPECT_LT(pieces, logo.size());

    RomImage* again = ExpectRoundTrip(0x80000);
    ASSERT_NE(again, nullptr);
    const ModuleRecord& m = again->modules[IndexOf(*again, 0x0E)];
    EXPECT_EQ(m.partState, 2);
    EXPECT_EQ(m.isCompressed, 0);
    ASSERT_EQ(m.header.size, logo.size());
    EXPECT_EQ(Bytes(m.data.begin(), m.data.begin() + m.header.size), logo);
}

TEST_F(RebuildSteps, LogoLargerThanTheRomFailsWithItsShortfall) {
    // Simple layout: the logo is first in table order, so the shortfall is its space minus the
    // room below the slot.
    const std::uint32_t body = 0x70000;
    ASSERT_EQ(Rebuild(PlainRom(), [&](RomImage& image) { ReplaceBody(image, 0, Noise(body, 2), 0); }),
              rom_status::kRomFull);
    EXPECT_EQ(image_.get()->overflowBytes, body + 20 - (0x70000 - 32));

    // Extended layout: whatever the split could not place; a logo smaller by that much (plus
    // room for the build-record module, placed after the split) fits.
    ASSERT_EQ(Rebuild(RegionsRom(), [&](RomImage& image) { ReplaceBody(image, 0, Noise(0x4000, 3), 1); }),
              rom_status::kRomFull);
    const std::uint32_t shortfall = image_.get()->overflowBytes;
    EXPECT_GT(shortfall, 0u);
    EXPECT_LT(shortfall, 0x4000u);
    ASSERT_EQ(Rebuild(RegionsRom(), [&](RomImage& image) {
                  ReplaceBody(image, 0, Noise(0x4000 - shortfall - 0x100, 3), 1);
              }),
              rom_status::kOk);
}

TEST_F(RebuildSteps, CompressRequests) {
    struct Case {
        const char* name;
        std::uint8_t request;
        Bytes body;
        bool stored;
    };
    const Case cases[] = {{"request 1 compresses", 1, Bytes(3001, 0x41), false},
                          {"request 1 gives up, stays stored", 1, Noise(1001, 4), true},
                          {"request 2 keeps a body its stream would not beat", 2, Noise(1001, 5), true},
                          {"request 2 compresses", 2, Bytes(3001, 0x42), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Rebuild(PlainRom(), [&](RomImage& image) { ReplaceBody(image, 1, c.body, c.request); }),
                  rom_status::kOk);
        const Bytes out = Output();
        ASSERT_TRUE(RomCheckSums(out).Ok());
        ExpectLayoutHolds(out);
        RomImage* again = Parse(out);
        ASSERT_NE(again, nullptr);
        const ModuleRecord& m = again->modules[IndexOf(*again, 0x01)];
        EXPECT_EQ((m.header.flags & 0x80) != 0, c.stored);
        EXPECT_EQ(m.header.size % 4, 0u);
        Bytes expanded(c.body.size() + 8, 0);
        const std::uint32_t n = RomReadModule(out, expanded, 0, 0x01, 0);
        ASSERT_GE(n, c.body.size());
        EXPECT_TRUE(std::equal(c.body.begin(), c.body.end(), expanded.begin()));
        if (!c.stored) {
            EXPECT_EQ(m.header.size, RomRoundUp4(m.streamSize));
        }
    }
}

TEST_F(RebuildSteps, BuildStamp) {
    for (const bool stamp : {true, false}) {
        SCOPED_TRACE(stamp);
        ASSERT_EQ(Rebuild(PlainRom(), [&](RomImage& image) { image.options = stamp ? 1 : 0; }),
                  rom_status::kOk);
        const Bytes out = Output();
        const std::size_t top = 0x80000 - 0x10000;
        const Bytes date(out.begin() + top + 0xFF00, out.begin() + top + 0xFF04);
        const Bytes time(out.begin() + top + 0xFF04, out.begin() + top + 0xFF07);
        const std::string text(out.begin() + 0x80000 - 11, out.begin() + 0x80000 - 3);
        if (stamp) {
            EXPECT_EQ(date, (Bytes{0x20, 0x26, 0x12, 0x21}));
            EXPECT_EQ(time, (Bytes{0x13, 0x45, 0x09}));
            EXPECT_EQ(text, "12/21/26");
        } else {
            EXPECT_EQ(date, Bytes(4, 0xFF));
            EXPECT_EQ(time, Bytes(3, 0xFF));
            EXPECT_EQ(text, std::string(8, '\xFF'));
        }
        EXPECT_TRUE(RomCheckSums(out).Ok());
        ExpectLayoutHolds(out);
    }
}

TEST_F(RebuildSteps, RefusedLayouts) {
    struct Case {
        const char* name;
        std::function<void(RomImage&)> edit;
        RomStatus status;
        std::uint32_t overflow;
    };
    const auto ebb = [](RomImage& image) -> BootBlockRecord& {
        for (int k = 0;; ++k)
            if (image.bootBlocks[k].kind == 1) return image.bootBlocks[k];
    };
    const Case cases[] = {
        {"padding of 8", [](RomImage& image) { image.padBelowBoot = 8; }, rom_status::kPadBelowBootAlign, 0},
        // The first block module needs 24 + 20 + 32 = 76 bytes of a 64-byte block.
        {"block overflow", [&](RomImage& image) { ebb(image).size = 64; }, rom_status::kBlockOverflow, 12},
        {"boot checksum not on a word of the boot block",
         [](RomImage& image) { image.bootChecksumOffset = 0xFFF2; }, rom_status::RecordLayout(0x20), 0},
        {"not parsed", [](RomImage& image) { image.parsed = 0; }, rom_status::kNotParsed, 0},
    };
    RomBuilder b = ExtendedBootBlockRom({Module(0x50, Bytes(30, 7))});
    b.AddModule(StoredRecordModule(RecordList(ExtendedBootBlockRecords())));
    const Bytes rom = b.Build().bytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rebuild(rom, c.edit), c.status);
        if (c.overflow != 0) {
            EXPECT_EQ(image_.get()->overflowBytes, c.overflow);
        }
    }
}

TEST_F(RebuildSteps, BootChecksumWordInABbfsBlockIsRefused) {
    // A block at 0x78000, inside the boot block: written after the boot block's sum, it would
    // overwrite the word.
    const Bytes rom = BlockListRom({{{kListBlock, 0xFF, 0x78000, 0x1000}}});
    const std::pair<std::uint32_t, RomStatus> cases[] = {
        {0x7FFC, rom_status::kOk},  // just below the block
        {0x8000, rom_status::RecordLayout(0x20)},
        {0x8FFC, rom_status::RecordLayout(0x20)},
        {0x9000, rom_status::kOk},  // just above it
    };
    for (const auto& [word, status] : cases) {
        SCOPED_TRACE(word);
        ASSERT_EQ(Rebuild(rom, [&](RomImage& image) { image.bootChecksumOffset = word; }), status);
        if (status == rom_status::kOk) {
            EXPECT_TRUE(RomCheckSums(Output()).Ok());
        }
    }
}

TEST_F(RebuildSteps, SignatureTextInABodyBelowTheNewSlotIsRefused) {
    // The slot lies low, the module above it holds the signature text at every offset modulo
    // 32; the rebuild packs the module below the new slot, where one copy is where the scan
    // looks first.
    RomBuilder b(0x80000);
    b.SetSlot(Slot(0x1000));
    Bytes body(32 * 65 + 8, 0x11);
    for (std::size_t r = 0; r < 32; ++r) {
        const Bytes text = TextBytes("ZOQBIOSC");
        std::copy(text.begin(), text.end(), body.begin() + static_cast<std::ptrdiff_t>(65 * r));
    }
    b.AddModule(Module(0x01, body).At(0x40000));
    b.AddModule(StoredRecordModule(RecordList(BasicRecords(false))));
    EXPECT_EQ(Rebuild(b.Build().bytes), rom_status::kSignatureInBody);
}

TEST_F(RebuildSteps, CheckerReportsEachDamagedSum) {
    ASSERT_EQ(Rebuild(RegionsRom(), [](RomImage& image) {
                  BlockRequest r{};
                  std::memcpy(r.name, "NCB00", 6);
                  r.address = 0x80000 + 0x1000;  // over the first area
                  r.size = 0x100;
                  r.fillValue = 0xFF;
                  image.areas.clear();
                  ASSERT_EQ(RomAddBootBlock(image, r), rom_status::kOk);
              }),
              rom_status::kOk);
    const Bytes good = Output();
    ASSERT_TRUE(RomCheckSums(good).Ok());
    ExpectLayoutHolds(good);
    const std::uint8_t* logo = RomFindModule(good, 0, 0x0E, 0);
    ASSERT_NE(logo, nullptr);
    struct Case {
        const char* name;
        std::uint32_t offset;
        std::vector<std::string> expected;
    };
    // In the extended layout the slot's sum covers everything below it, modules included.
    const Case cases[] = {
        {"module body", static_cast<std::uint32_t>(logo - good.data()) + 14,
         {"module checksum", "signature slot"}},
        {"bottom of the slot range", 4, {"signature slot"}},
        {"boot block", 0x80000 - 0x100, {"boot block"}},
        {"ncb block", 0x1000 + 0x80, {"block checksum"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        bad[c.offset] ^= 0x01;
        const RomCheckReport report = RomCheckSums(bad);
        ASSERT_EQ(report.failures.size(), c.expected.size());
        for (std::size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_NE(report.failures[k].find(c.expected[k]), std::string::npos) << report.failures[k];
    }
}

}  // namespace

namespace {

// A stored type-0x15 body holds a descriptor table: the rebuild points its table pointer at the
// table's address and writes a code and a data descriptor for the body's place and size.
TEST_F(RebuildSteps, DescriptorModuleIsPatchedForItsPlace) {
    Bytes body(64, 0);
    qm::StoreLe16(body.data() + 4, 8);   // the descriptor pair lies 8 bytes into the table
    qm::StoreLe16(body.data() + 6, 16);  // the table pointer lies at body byte 16
    qm::StoreLe16(body.data() + 8, 32);  // the table lies at body byte 32
    qm::StoreLe16(body.data() + 16, 0x2F);  // the pointer's limit, kept
    RomBuilder b = BasicRom(0x80000, false);
    b.AddModule(Module(0x0E, Bytes(12, 1)));
    b.AddModule(Module(0x15, body));
    b.AddModule(StoredRecordModule(RecordList(BasicRecords(false))));
    ASSERT_EQ(Rebuild(b.Build().bytes), rom_status::kOk);
    const Bytes out = Output();
    EXPECT_TRUE(RomCheckSums(out).Ok());
    ExpectLayoutHolds(out);

    const std::uint32_t at = static_cast<std::uint32_t>(RomFindModule(out, 0, 0x15, 0) - out.data()) + 12;
    const std::uint32_t address = at - 0x80000u;  // the body's address when the ROM ends at 4 GiB
    EXPECT_EQ(qm::LoadLe16(out.data() + at + 16), 0x2F);
    EXPECT_EQ(Le32(out, at + 18), 32 + address);
    const std::uint8_t access[] = {0x9B, 0x93};
    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(d);
        const std::uint8_t* p = out.data() + at + 40 + 8 * d;
        EXPECT_EQ(qm::LoadLe16(p), 64);                    // limit bits 0 to 15
        EXPECT_EQ(qm::LoadLe16(p + 2), address & 0xFFFF);  // base bits 0 to 15
        EXPECT_EQ(p[4], (address >> 16) & 0xFF);
        EXPECT_EQ(p[5], access[d]);
        EXPECT_EQ(p[6], 0);                                // limit bits 16 to 19, flags 0
        EXPECT_EQ(p[7], address >> 24);
    }
    // Everything else of the body is as it was.
    Bytes rest(out.begin() + at, out.begin() + at + 64);
    std::fill(rest.begin() + 18, rest.begin() + 22, 0);
    std::fill(rest.begin() + 40, rest.begin() + 56, 0);
    EXPECT_EQ(rest, body);
}

// A flat ROM below 1 MiB with a layout mode: the records hold file offsets, the rebuild writes
// flat links and gives the fixed module its file offset back.
TEST_F(RebuildSteps, FlatRomBelowOneMegabyteKeepsFileOffsets) {
    const auto rom = [](bool fixed) {
        RomBuilder b = BasicRom(0x40000, true);
        b.AddModule(Module(0x0E, Bytes(100, 1)));
        if (fixed) b.AddModule(Module(0x03, Bytes(12, 3)).At(0x20000 - 20));
        std::vector<RecordSpec> records = BasicRecords(true);
        records[1] = LayoutRecord(1, 1);
        if (fixed) records.push_back(ListedModulesRecord({{1, 0, 0x20000}}));
        b.AddModule(StoredRecordModule(RecordList(records)));
        return b.Build().bytes;
    };
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed);
        RomImage* image = Parse(rom(fixed));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->flatBelow1M, 1);
        ASSERT_EQ(Rebuild(rom(fixed)), rom_status::kOk);
        EXPECT_EQ(image_.get()->extendedLayout, fixed ? 1 : 0);
        RomImage* again = ExpectRoundTrip(0x40000);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->flatLinks, 1);
        EXPECT_EQ(again->addressBias, 0u);
        EXPECT_EQ(Output()[static_cast<std::size_t>(again->signature - again->romData.data()) - 10 + 6] & 1, 1);
        if (fixed) {
            const ModuleRecord& m = again->modules[IndexOf(*again, 0x03)];
            EXPECT_EQ(m.romOffset + 12, 0x20000u);
            EXPECT_EQ(m.fixedAddress, 0x20000u + 0xC0000u);
        }
    }
}

// In the extended layout a group-1 module (stored, placed before the others) that no free
// region holds ends the rebuild with the bytes it misses; so does an aligned module that only
// pieces could hold, since a split body keeps no alignment.
TEST_F(RebuildSteps, ModulesThatFitNowhereReportTheirShortfall) {
    struct Case {
        const char* name;
        std::function<void(RomImage&)> edit;
        std::uint32_t overflow;
    };
    // RegionsRom's largest free region is the bottom one, 0xFF8 bytes.
    const Case cases[] = {
        {"group 1", [](RomImage& image) { ReplaceBody(image, 0, Bytes(0x2000, 5), 0); }, 0x2014 - 0xFF8},
        {"aligned, would need splitting",
         [](RomImage& image) {
             ReplaceBody(image, 0, Noise(0x1800, 6), 1);
             image.modules[0].alignment = 16;
             ++image.alignedModuleCount;
         },
         0x1800 + 20 + 12 - 0xFF8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Rebuild(RegionsRom(), c.edit), rom_status::kRomFull);
        EXPECT_EQ(image_.get()->overflowBytes, c.overflow);
    }
}

// The largest logo body a ROM takes: a stored body of that size rebuilds, one word more does
// not. The shapes cover the simple layout (one run below the slot), a body laid out in parts
// over several free regions (where a miss says little about the size that fits), and a ROM
// with no logo module at all.
TEST_F(RebuildSteps, LargestBodyFitsAndOneWordMoreDoesNot) {
    RomBuilder noLogo = BasicRom(0x80000, false);
    noLogo.AddModule(Module(0x01, Bytes(100, 2)));
    noLogo.AddModule(StoredRecordModule(RecordList(BasicRecords(false))));
    struct Case {
        const char* name;
        Bytes rom;
        bool fits;
    };
    const Case cases[] = {
        {"simple layout", PlainRom(), true},
        {"parts over free regions", RegionsRom(), true},
        {"no logo module", noLogo.Build().bytes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto largest = RebuildLargestBody(c.rom, 0x0E);
        ASSERT_EQ(largest.has_value(), c.fits);
        if (!c.fits) continue;
        EXPECT_EQ(*largest % 4, 0u);
        for (const std::uint32_t size : {*largest, *largest + 4}) {
            SCOPED_TRACE(size);
            const RomStatus status = Rebuild(c.rom, [&](RomImage& image) {
                ReplaceBody(image, IndexOf(image, 0x0E), Noise(size, 7), 0);
            });
            EXPECT_EQ(status, size == *largest ? rom_status::kOk : rom_status::kRomFull);
        }
    }
}

// What a rebuild of RegionsRom writes, as the copies below must write it again.
Bytes RebuiltRegionsRom() {
    RomImageHandle image = RomCreate();
    EXPECT_EQ(RomParse(*image, RegionsRom()), rom_status::kOk);
    EXPECT_EQ(RomRebuild(*image), rom_status::kOk);
    return Bytes(image->romData.data(), image->romData.data() + image->romSize);
}

// A copy of an image owns all it holds (the original is gone before the copy is used) and
// rebuilds to the same bytes as the image it was made from.
TEST_F(RebuildSteps, CopyOfAnImageRebuildsAlone) {
    const Bytes expected = RebuiltRegionsRom();
    RomImage* original = Parse(RegionsRom());
    ASSERT_NE(original, nullptr);
    RomImageHandle held;
    ASSERT_EQ(RomCopyImage(*original, &held), rom_status::kOk);
    RomImage* copy = held.get();
    ASSERT_NE(copy, original);
    EXPECT_NE(copy->romData.data(), original->romData.data());
    EXPECT_EQ(copy->signature - copy->romData.data(), original->signature - original->romData.data());
    EXPECT_EQ(ModuleKeys(*copy), ModuleKeys(*original));
    image_ = std::move(held);  // the original is released here
    ASSERT_EQ(RomRebuild(*copy), rom_status::kOk);
    EXPECT_EQ(Output(), expected);
}

// A copy without the ROM bytes rebuilds to the same bytes as a full copy; the image it was made
// from has its bytes back in the same block, its signature into them.
TEST_F(RebuildSteps, CopyWithoutTheBytesRebuildsTheSame) {
    const Bytes rom = RegionsRom();
    const Bytes expected = RebuiltRegionsRom();
    RomImage* original = Parse(rom);
    ASSERT_NE(original, nullptr);
    const std::uint8_t* const block = original->romData.data();
    const std::uint8_t* const signature = original->signature;
    RomImageHandle held;
    ASSERT_EQ(RomCopyImageWithoutBytes(*original, &held), rom_status::kOk);
    EXPECT_EQ(original->romData.data(), block);
    EXPECT_EQ(original->signature, signature);
    EXPECT_EQ(Bytes(block, block + original->romSize), rom);
    EXPECT_TRUE(held->romData.empty());
    EXPECT_EQ(held->signature, nullptr);
    EXPECT_EQ(ModuleKeys(*held), ModuleKeys(*original));
    image_ = std::move(held);
    ASSERT_EQ(RomRebuild(*image_), rom_status::kOk);
    EXPECT_EQ(Output(), expected);
}

// The free-space figure is the same whether the trials copy the image with its bytes or without
// them, or spend them as their working block, and is what the largest body less the stored one
// says; the image is left as it was, but for the bytes spent.
TEST_F(RebuildSteps, FreeBytesWithAndWithoutACopyOfTheBytes) {
    for (const Bytes& rom : {PlainRom(), RegionsRom()}) {
        RomImage* image = Parse(rom);
        ASSERT_NE(image, nullptr);
        const std::uint8_t* const block = image->romData.data();
        const std::uint32_t stored = image->modules[IndexOf(*image, 0x0E)].header.size;
        const auto largest = RebuildLargestBody(rom, 0x0E);
        ASSERT_TRUE(largest.has_value());
        const auto copying = RebuildFreeBytes(static_cast<const RomImage&>(*image), 0x0E);
        const auto lending = RebuildFreeBytes(*image, 0x0E);
        ASSERT_TRUE(copying.has_value());
        EXPECT_EQ(*copying, *largest - stored);
        EXPECT_EQ(lending, copying);
        EXPECT_EQ(image->romData.data(), block);
        EXPECT_EQ(Bytes(block, block + image->romSize), rom);
        const auto keys = ModuleKeys(*image);
        EXPECT_EQ(RebuildFreeBytesSpendingBytes(*image, 0x0E), copying);
        EXPECT_TRUE(image->romData.empty());
        EXPECT_EQ(image->signature, nullptr);
        EXPECT_EQ(ModuleKeys(*image), keys);
        EXPECT_EQ(RebuildFreeBytesSpendingBytes(*image, 0x0E), std::nullopt);  // nothing to spend
    }
}

}  // namespace

// Parse, rebuild unchanged, parse again: the same modules, bodies and blocks, every checksum
// holding, exactly romSize bytes, and fill wherever nothing was written. One fixture per shape.
#include "rebuild/rebuild_space.h"
#include "tests/rebuild/rebuild_harness.h"
#include "tests/support/rom_shapes.h"

namespace {

using namespace qmtest;
using namespace rebuild_test;

std::string DataPath(const std::string& name) {
    return std::string(QUILMARK_TEST_DATA) + "/data/" + name;
}

Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 5));
    return b;
}

// A simple-layout ROM: a stored logo, a compressed module, a type-0x20 module with two aliases,
// a small multi-part module, and optionally an aligned listed module.
Bytes SimpleRom(std::uint32_t size, bool flat, bool aligned) {
    RomBuilder b = BasicRom(size, flat);
    // Segmented links above 1 MiB reach only the first megabyte: the module area ends below it.
    if (!flat && size > 0x100000) b.SetSlot(Slot(0x100000 - 0x10000 - 32));
    b.AddModule(Module(0x0E, Pattern(101, 1)).Ids(1, 2));
    b.AddModule(Module(0x30, ReadFileBytes(DataPath("lzh/text.lzs"))).Compressed().Ids(3, 0));
    b.AddModule(Module(0x20, Pattern(40, 2)).Ids(7, 8).Alias(0x21, 9, 1).Alias(0x22, 9, 2));
    b.AddModule(Module(0x31, Pattern(64, 3)));  // chain position 5 (aliases count): aligned
    b.AddMultiPart(Module(0x32).Ids(5, 5), {Pattern(24, 4), Pattern(12, 5), Pattern(30, 6)});
    std::vector<RecordSpec> records = BasicRecords(flat);
    if (aligned) records.push_back(ListedModulesRecord({{5, 16, 0xFFFFFFFF}}));
    b.AddModule(StoredRecordModule(RecordList(records)));
    b.Put(size - 0x10000, {0x11, 0x22, 0x33, 0x44});
    b.Put(size - 0x10000 + 0xFFE0, {1, 2, 3, 4, 5, 6, 7, 8});
    return b.Build().bytes;
}

// Simple layout with an extended boot block holding two modules and padding below the boot
// region.
Bytes PaddedBootBlockRom() {
    RomBuilder b =
        ExtendedBootBlockRom({Module(0x50, Pattern(30, 7)), Module(0x51, Pattern(8, 8))}, 0x100);
    b.AddModule(Module(0x0E, Pattern(300, 9)));
    b.AddModule(StoredRecordModule(RecordList(ExtendedBootBlockRecords(0x100))));
    b.Fill(0x6C000 - 0x100, 0x100, 0xFF);
    return b.Build().bytes;
}

// Simple layout: an extended boot block whose first module carries an alias and whose second is
// aligned, below a main chain with an aligned module.
Bytes AliasedBlockRom() {
    RomBuilder b = ExtendedBootBlockRom(
        {Module(0x20, Pattern(30, 7)).Ids(4, 4).Alias(0x21, 1, 1), Module(0x51, Pattern(8, 8))});
    b.AddModule(Module(0x0E, Pattern(300, 9)));
    b.AddModule(Module(0x0F, Pattern(64, 10)));
    std::vector<RecordSpec> records = ExtendedBootBlockRecords();
    records.push_back(ListedModulesRecord({{1, 16, 0xFFFFFFFF}}));
    records.push_back(BlockAlignRecord({{0, 2, 16}}));
    b.AddModule(StoredRecordModule(RecordList(records)));
    return b.Build().bytes;
}

// The extended-layout ROM (boot blocks, areas, fixed, aligned, multi-part and aliased modules),
// with the boot block's first word naming its NCB area.
Bytes ExtendedRom() {
    RomBuilder b = ExtendedLayoutRom(ReadFileBytes(DataPath("lzh/text.lzs")));
    b.Put(0x70000, {0xFD, 0x7F});  // the boot block's first word names the NCB area
    return b.Build().bytes;
}

// Extended layout through an unnamed NCB area (state 1), flat links, 1 MiB.
Bytes UnnamedNcbAreaRom() {
    RomBuilder b = BasicRom(0x100000, true);
    b.Put(0xF0000, {0xFD, 0x8F});  // marker at 0x9000, area behind it
    b.AddModule(Module(0x0E, Pattern(200, 10)));
    b.AddModule(Module(0x01, Pattern(40, 11)));
    std::vector<RecordSpec> records = BasicRecords(true);
    records.push_back(NcbAreaRecord(0x9008, 0x100));
    b.AddModule(StoredRecordModule(RecordList(records)));
    return b.Build().bytes;
}

// Extended layout with the most fixed items the format carries: a full tag-0x40 record of 128
// modules at fixed addresses and a full tag-0x50 record of 32 NCB blocks and 32 areas, beside
// the extended boot block.
Bytes FixedItemsRom() {
    RomBuilder b = ExtendedBootBlockRom({Module(0x50, Pattern(8, 7))});
    std::vector<ListedEntry> listed;
    for (std::uint32_t k = 0; k < 128; ++k) {
        const std::uint32_t header = 0x10000 + 0x40 * k;
        b.AddModule(Module(0x60, Pattern(12, static_cast<std::uint8_t>(k))).At(header));
        listed.push_back({static_cast<std::uint8_t>(k), 0, 0x80000 + header + 20});
    }
    std::vector<BlockListEntry> list = BlockListEntries(kListBlock, 32, 0x20000);
    for (const BlockListEntry& block : list) b.AddBlock(Block(block.offset, block.size));
    const std::vector<BlockListEntry> areas = BlockListEntries(0, 32, 0x30000);
    list.insert(list.end(), areas.begin(), areas.end());
    std::vector<RecordSpec> records = ExtendedBootBlockRecords();
    records.push_back(ListedModulesRecord(listed));
    records.push_back(BlockListRecord(list));
    b.AddModule(StoredRecordModule(RecordList(records)));
    return b.Build().bytes;
}

struct Shape {
    const char* name;
    std::uint32_t size;
    std::function<Bytes()> build;
    std::uint8_t extendedLayout;
};

class RoundTrip : public RebuildTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(RoundTrip, RebuildsTheSameRom) {
    const Shape& shape = GetParam();
    const Bytes rom = shape.build();
    ASSERT_EQ(Rebuild(rom), rom_status::kOk);
    EXPECT_EQ(image_.get()->extendedLayout, shape.extendedLayout);
    RomImage* again = ExpectRoundTrip(shape.size);
    ASSERT_NE(again, nullptr);
    // A second rebuild of the rebuilt ROM gives the same bytes: nothing drifts.
    const Bytes first = Output();
    ASSERT_EQ(Rebuild(first), rom_status::kOk);
    EXPECT_TRUE(Output() == first);
}

// A free-space trial's body of 0xFF bytes that its record does not hold (the context's blank
// body) rebuilds exactly as the same body held in a buffer: the same status, shortfall and
// bytes, at the largest body the free-space measure finds, one word more and half of it, for
// modules on the main chain, inside a boot block and split over the free regions. The held body
// fits at the largest and misses one word more: the measure's answer is the boundary.
TEST_P(RoundTrip, ABlankTrialBodyRebuildsAsAHeldOne) {
    const Bytes rom = GetParam().build();
    for (const std::uint8_t type : {std::uint8_t{0x0E}, std::uint8_t{0x50}, std::uint8_t{0x01}}) {
        const auto largest = RebuildLargestBody(rom, type);
        if (!largest) continue;
        SCOPED_TRACE(testing::Message() << "type " << int{type} << ", largest " << *largest);
        for (const std::uint32_t size : {*largest, *largest + 4, (*largest / 2) & ~3u}) {
            SCOPED_TRACE(testing::Message() << "size " << size);
            RomStatus status[2] = {};
            std::uint32_t overflow[2] = {};
            Bytes bytes[2];
            for (const int blank : {0, 1}) {
                RomImageHandle image = RomCreate();
                ASSERT_EQ(RomParse(*image, rom), rom_status::kOk);
                const std::uint16_t index = RomFindModuleIndex(image.get(), type, 0, 0);
                ASSERT_LT(index, image->moduleCount);
                ModuleRecord& m = image->modules[index];
                RebuildContext context;
                if (blank == 1) {
                    std::vector<std::uint8_t>().swap(m.data);
                    context.blankBody = index;
                } else {
                    m.data.assign(std::size_t{size} + kRomBodySlack, 0xFF);
                }
                m.compressRequest = 0;
                m.isCompressed = 0;
                m.streamSize = 0;
                m.rawSize = m.unpackedSize = m.header.size = size;
                m.header.size16 = RomSize16(size);
                m.header.flags = static_cast<std::uint8_t>(m.header.flags | rom_layout::kFlagStored);
                RomComputeSpace(*image, index);
                image->overflowBytes = 0;
                image->options &= ~1u;
                status[blank] = RomRebuild(*image, context);
                overflow[blank] = image->overflowBytes;
                if (status[blank] == rom_status::kOk)
                    bytes[blank].assign(image->romData.begin(), image->romData.begin() + image->romSize);
            }
            EXPECT_EQ(status[1], status[0]);
            EXPECT_EQ(overflow[1], overflow[0]);
            EXPECT_TRUE(bytes[1] == bytes[0]);
            if (size == *largest) {
                EXPECT_EQ(status[0], rom_status::kOk);
            } else if (size == *largest + 4) {
                EXPECT_NE(status[0], rom_status::kOk);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RoundTrip,
    ::testing::Values(Shape{"Simple256KSegmented", 0x40000, [] { return SimpleRom(0x40000, false, false); }, 0},
                      Shape{"Simple512KAligned", 0x80000, [] { return SimpleRom(0x80000, false, true); }, 0},
                      Shape{"Simple1MSegmented", 0x100000, [] { return SimpleRom(0x100000, false, false); }, 0},
                      Shape{"Simple1MFlat", 0x100000, [] { return SimpleRom(0x100000, true, true); }, 0},
                      Shape{"Simple2MFlat", 0x200000, [] { return SimpleRom(0x200000, true, false); }, 0},
                      Shape{"Simple2MSegmented", 0x200000, [] { return SimpleRom(0x200000, false, true); }, 0},
                      Shape{"ExtendedBootBlock", 0x80000, PaddedBootBlockRom, 0},
                      Shape{"AliasedBlock", 0x80000, AliasedBlockRom, 0},
                      Shape{"ExtendedLayout", 0x80000, ExtendedRom, 1},
                      Shape{"UnnamedNcbArea", 0x100000, UnnamedNcbAreaRom, 1},
                      Shape{"FullBlockList", 0x80000,
                            [] { return BlockListRom({BlockListEntries(kListBlock, 64, 0x20000)}); }, 1},
                      Shape{"FixedItems", 0x80000, FixedItemsRom, 1},
                      // A block inside the boot block (BBFS) with no NCB area naming it.
                      Shape{"BbfsWithoutNcbArea", 0x80000,
                            [] {
                                return BlockListRom({{{kListBlock, 0xFF, 0x20000, 0x1000},
                                                      {kListBlock, 0xFF, 0x78000, 0x1000}}});
                            },
                            1}),
    [](const ::testing::TestParamInfo<Shape>& test) { return std::string(test.param.name); });

}  // namespace

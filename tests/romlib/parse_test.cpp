// Parsing whole fixture ROMs: the module table, boot blocks and areas a parse produces, and the
// status each kind of damaged input gives (never a read outside a buffer).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <cstdio>
#include <functional>
#include <numeric>
#include <string>

#include "romlib/romlib.h"
#include "tests/support/memory_limit.h"
#include "rombuilder/rom_builder.h"
#include "rombuilder/rom_records.h"
#include "tests/support/rom_shapes.h"

namespace {

using namespace qmtest;

// QUILMARK_TEST_DATA is a macro the build has to define as the folder above data.
std::string DataPath(const std::string& name) { return std::string(QUILMARK_TEST_DATA) + "/data/" + name; }

class Parse : public ::testing::Test {
protected:
    void TearDown() override { held_.reset(); }
    RomStatus Run(const Bytes& bytes) {
        held_ = RomCreate();
        image = held_.get();
        if (image == nullptr) return rom_status::kNoMemory;
        return RomParse(*image, bytes);
    }
    RomImageHandle held_;
    RomImage* image = nullptr;
};

// Fills in the fields most tests need. Link, size, flags and aliases keep the defaults of
// ModuleSpec unless the caller changes them.
ModuleSpec Module(std::uint8_t type, Bytes body, std::uint16_t idA = 0, std::uint16_t idB = 0) {
    ModuleSpec m;
    m.type = type;
    m.body = std::move(body);
    m.idA = idA;
    m.idB = idB;
    return m;
}

TEST_F(Parse, PlainRomsOfEachSize) {
    struct Case {
        std::uint32_t size;
        bool flat;
        std::uint32_t bias;
    };
    const Case cases[] = {{0x40000, false, 0xC0000}, {0x40000, true, 0},  {0x80000, false, 0x80000},
                          {0x100000, false, 0},      {0x200000, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.flat ? " flat" : " segmented"));
        RomBuilder b = BasicRom(c.size, c.flat);
        b.AddModule(Module(0x0E, Bytes(16, 0x42), 1, 2));
        b.AddModule(StoredRecordModule(RecordList(BasicRecords(c.flat))));
        b.Put(c.size - 0x10000 + 0xFFE0, {1, 2, 3, 4, 5, 6, 7, 8});
        const BuiltRom rom = b.Build();
        ASSERT_EQ(Run(rom.bytes), rom_status::kOk);
        EXPECT_EQ(image->parsed, 1);
        EXPECT_EQ(image->romSize, c.size);
        EXPECT_EQ(image->addressBias, c.bias);
        EXPECT_EQ(image->flatLinks, c.flat ? 1 : 0);
        EXPECT_EQ(image->fillByte, 0xFF);
        EXPECT_EQ(image->bootBlockSize, 0x10000u);
        EXPECT_EQ(image->bootBlockCopy.size(), 0x10000u);
        EXPECT_EQ(image->savedItem[7], 8);
        EXPECT_EQ(image->extendedLayout, 0);
        ASSERT_EQ(image->moduleCount, 2);
        const ModuleRecord& logo = image->modules[0];
        EXPECT_EQ(logo.romOffset, rom.linkOffsets[0]);
        EXPECT_EQ(logo.header.idB, 2);
        EXPECT_EQ(logo.data[15], 0x42);
        EXPECT_EQ(logo.unpackedSize, 16u);
        EXPECT_EQ(logo.space, 36u);
        EXPECT_EQ(logo.placed, 0);
        EXPECT_EQ(image->modules[1].header.type, 0x80);
        EXPECT_EQ(image->modules[1].placed, 1);
    }
}

TEST_F(Parse, CompressedBuildRecordModuleAndDoubledImage) {
    RomBuilder b = BasicRom(0x40000, false);
    b.AddModule(Module(0x01, Bytes(8, 1)));
    b.AddModule(CompressedRecordModule(ReadFileBytes(DataPath("romlib/records.lzs"))));
    const BuiltRom rom = b.Build();
    for (const Bytes& bytes : {rom.bytes, Doubled(rom.bytes)}) {
        ASSERT_EQ(Run(bytes), rom_status::kOk);
        EXPECT_EQ(image->romSize, 0x40000u);
        EXPECT_EQ(image->recordArea.size(), 311u);
        EXPECT_EQ(std::memcmp(image->versionText, "1.01", 4), 0);
        EXPECT_EQ(image->bootChecksumOffset, 0xFFF0u);
        EXPECT_EQ(image->bcdTimeOffset, 0xFF04u);
        EXPECT_EQ(image->bootBlockSize, 0x10000u);
        ASSERT_EQ(image->moduleCount, 2);
        EXPECT_EQ(image->modules[1].isCompressed, 1);
        EXPECT_EQ(image->modules[1].unpackedSize, 311u);
    }
}

// A parse that takes its bytes keeps their block (pointers into them stay good) and gives the
// image a copying parse gives; a doubled file is parsed from a copy of its first half, and the
// bytes handed in are left as they were.
TEST_F(Parse, ParseTakingTheBytesKeepsTheirBlock) {
    RomBuilder b = BasicRom(0x40000, false);
    b.AddModule(Module(0x0E, Bytes(16, 0x42), 1, 2));
    b.AddModule(StoredRecordModule(RecordList(BasicRecords(false))));
    const Bytes plain = b.Build().bytes;
    for (const Bytes& bytes : {plain, Doubled(plain)}) {
        const bool doubled = bytes.size() != plain.size();
        SCOPED_TRACE(doubled ? "doubled" : "plain");
        ASSERT_EQ(Run(bytes), rom_status::kOk);
        RomImageHandle taking = RomCreate();
        ASSERT_NE(taking, nullptr);
        Bytes given = bytes;
        const std::uint8_t* const block = given.data();
        ASSERT_EQ(RomParse(*taking, std::move(given)), rom_status::kOk);
        EXPECT_EQ(taking->romData.data() == block, !doubled);
        EXPECT_EQ(given.size(), doubled ? bytes.size() : 0u);
        EXPECT_EQ(taking->romData, image->romData);
        EXPECT_EQ(taking->signature - taking->romData.data(), image->signature - image->romData.data());
        ASSERT_EQ(taking->moduleCount, image->moduleCount);
        for (std::uint16_t i = 0; i < image->moduleCount; ++i) {
            EXPECT_EQ(taking->modules[i].romOffset, image->modules[i].romOffset);
            EXPECT_EQ(taking->modules[i].data, image->modules[i].data);
        }
    }
}

// The extended-layout ROM: an extended boot block with two modules, NCB blocks, a BBFS block
// inside the boot block, a uniform and a non-uniform area, listed modules (one fixed, one
// aligned), a tag-0x41 alignment, a three-part compressed logo and an aliased module.
class ExtendedRom : public Parse {
protected:
    void SetUp() override {
        // The stream is kept in the fixture because the joined logo is compared with it later.
        stream = ReadFileBytes(DataPath("lzh/text.lzs"));
        rom = ExtendedLayoutRom(stream).Build();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below can
        // rely on a parsed image.
        ASSERT_EQ(Run(rom.bytes), rom_status::kOk);
    }
    Bytes stream;
    BuiltRom rom;
};

TEST_F(ExtendedRom, ModuleTableOrderAndFields) {
    // Handler entries first (EBB, listed, blocks), then the chain; the aligned listed module
    // moved to the end when the chain reached it.
    struct Expect {
        std::uint8_t type;
        const char* block;
        std::uint8_t partState;
    };
    const Expect order[] = {{0x50, "EBB", 0},   {0x51, "EBB", 0},   {0x03, "", 0},
                            {0x50, "NCB00", 0}, {0x51, "NCB00", 0}, {0x50, "BBFS", 0},
                            {0x50, "NCB01", 0}, {0x01, "", 0},      {0x02, "", 0},
                            {0x0E, "", 1},      {0x0E, "", 1},      {0x0E, "", 2},
                            {0x20, "", 0},      {0x21, "", 0},      {0x80, "", 0}};
    ASSERT_EQ(image->moduleCount, std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        const ModuleRecord& m = image->modules[i];
        EXPECT_EQ(m.header.type, order[i].type) << i;
        EXPECT_STREQ(m.blockName, order[i].block) << i;
        EXPECT_EQ(m.partState, order[i].partState) << i;
    }
    const ModuleRecord& fixed = image->modules[2];
    EXPECT_EQ(fixed.fixedAddress, 0xD0014u);
    EXPECT_EQ(fixed.romOffset, 0x50008u);
    EXPECT_EQ(fixed.placementGroup, 1);
    EXPECT_EQ(fixed.space, 48u);
    const ModuleRecord& aligned = image->modules[8];
    EXPECT_EQ(aligned.alignment, 16);
    EXPECT_EQ(aligned.listIndex, 1);
    EXPECT_EQ(aligned.romOffset, rom.linkOffsets[1]);
    EXPECT_EQ(image->modules[4].alignment, 16);
    EXPECT_EQ(image->modules[4].listIndex, 1);
    EXPECT_EQ(image->fixedModuleCount, 1);
    EXPECT_EQ(image->alignedModuleCount, 1);
    EXPECT_EQ(image->alignedBlockModuleCount, 1);
    EXPECT_EQ(image->extendedLayout, 1);
    EXPECT_EQ(image->modules[14].placed, 1);

    // The three parts: pieces kept, the final part holds the joined stream.
    EXPECT_EQ(image->modules[9].placed, 1);
    EXPECT_EQ(image->modules[10].placed, 1);
    const ModuleRecord& logo = image->modules[11];
    EXPECT_EQ(logo.header.size, stream.size());
    EXPECT_EQ(logo.streamSize, stream.size());
    EXPECT_EQ(logo.unpackedSize, 3000u);
    EXPECT_EQ(logo.isCompressed, 1);
    EXPECT_EQ(std::memcmp(logo.data.data(), stream.data(), stream.size()), 0);

    EXPECT_EQ(image->modules[12].aliasCount, 1);
    const ModuleRecord& alias = image->modules[13];
    EXPECT_EQ(alias.isAlias, 1);
    EXPECT_EQ(alias.aliasTargetIdA, 3);
    EXPECT_EQ(alias.aliasTargetIdB, 4);
}

TEST_F(ExtendedRom, BootBlocksAreasAndBootBlockCopy) {
    EXPECT_EQ(image->ebbSize, 0x10000u);
    EXPECT_EQ(image->bootBlockSize, 0x10000u);
    EXPECT_EQ(image->bootRegionSize, 0x20000u);
    const char* names[] = {"BBFS", "EBB", "NCB00", "NCB01"};
    const std::uint8_t kinds[] = {2, 1, 0, 0};
    const std::uint8_t counts[] = {1, 2, 2, 1};
    ASSERT_EQ(image->bootBlockCount(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(image->bootBlocks[i].name, names[i]);
        EXPECT_EQ(image->bootBlocks[i].kind, kinds[i]) << names[i];
        EXPECT_EQ(image->bootBlocks[i].moduleCount, counts[i]) << names[i];
    }
    EXPECT_EQ(image->bootBlocks[0].fillValue, 0xEE);
    EXPECT_EQ(image->bootBlocks[0].offset, 0x78000u);

    ASSERT_EQ(image->areaCount(), 2u);
    EXPECT_TRUE(image->areas[0].data.empty());
    ASSERT_EQ(image->areas[1].data.size(), image->areas[1].size);
    EXPECT_EQ(image->areas[1].data[0xFFF], 0x00);
    EXPECT_EQ(image->areas[1].data[0], 0xFF);

    // The NCB area begins with the block name: exactly its size is cleared.
    EXPECT_EQ(image->ncbAreaState, 2);
    EXPECT_EQ(image->bootBlockCopy[0x7FFF], 0xFF);
    EXPECT_EQ(image->bootBlockCopy[0x8000], 0x00);
    EXPECT_EQ(image->bootBlockCopy[0x8FFF], 0x00);
    EXPECT_EQ(image->bootBlockCopy[0x9000], 0xFF);
}

// The lists hold what the format carries: the 64 entries of a tag-0x50 record, blocks and areas,
// with the extended boot block beside them. An entry beyond that, in a further record, is
// refused.
TEST_F(Parse, ListsHoldAWholeBlockListRecord) {
    std::vector<BlockListEntry> withBbfs = BlockListEntries(kListBlock, 63, 0x20000);
    withBbfs.push_back({kListBlock, 0xFF, 0x78000, 0x100});  // inside the boot block
    struct Case {
        const char* name;
        std::vector<std::vector<BlockListEntry>> lists;
        RomStatus status;
        std::size_t blocks;
        std::size_t areas;
        std::vector<std::pair<std::size_t, const char*>> names;  // block index, name
    };
    const Case cases[] = {
        {"a full record of blocks", {BlockListEntries(kListBlock, 64, 0x20000)}, rom_status::kOk, 65, 0,
         {{0, "EBB"}, {1, "NCB00"}, {64, "NCB63"}}},
        {"a full record whose BBFS block goes to the front", {withBbfs}, rom_status::kOk, 65, 0,
         {{0, "BBFS"}, {1, "EBB"}, {64, "NCB62"}}},
        {"a full record of areas", {BlockListEntries(0, 64, 0x30000)}, rom_status::kOk, 1, 64, {{0, "EBB"}}},
        {"a block in a further record",
         {BlockListEntries(kListBlock, 64, 0x20000), BlockListEntries(kListBlock, 1, 0x28000)},
         rom_status::kBlockListFull, 0, 0, {}},
        {"an area in a further record", {BlockListEntries(0, 64, 0x30000), BlockListEntries(0, 1, 0x38000)},
         rom_status::kAreaListFull, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Run(BlockListRom(c.lists)), c.status);
        if (c.status != rom_status::kOk) continue;
        ASSERT_EQ(image->bootBlockCount(), c.blocks);
        EXPECT_EQ(image->areaCount(), c.areas);
        for (const auto& [index, name] : c.names) EXPECT_STREQ(image->bootBlocks[index].name, name);
        EXPECT_EQ(image->extendedLayout, 1);
    }
}

TEST_F(Parse, NcbAreaWithoutNameClearsEightBytesMore) {
    std::vector<RecordSpec> records = BasicRecords(false);
    // The area is given as 0x9008 with size 0x100, but clearing starts 8 bytes earlier. It runs
    // from 0x9000 to 0x9107, which makes 0x108 bytes.
    records.push_back(NcbAreaRecord(0x9008, 0x100));
    ASSERT_EQ(Run(OneModuleRom(records)), rom_status::kOk);
    EXPECT_EQ(image->ncbAreaState, 1);
    EXPECT_EQ(image->bootBlockCopy[0x8FFF], 0xFF);
    EXPECT_EQ(image->bootBlockCopy[0x9000], 0x00);
    EXPECT_EQ(image->bootBlockCopy[0x9107], 0x00);
    EXPECT_EQ(image->bootBlockCopy[0x9108], 0xFF);
}

TEST_F(Parse, BlockWithSeventeenModulesKeepsThemAndParseGoesOn) {
    std::vector<ModuleSpec> modules;
    // The body bytes carry the index of the module, so the last one can be recognised by its 16.
    for (int i = 0; i < 17; ++i) modules.push_back(Module(0x40, Bytes(4, static_cast<std::uint8_t>(i))));
    ASSERT_EQ(Run(NcbBlockRom(modules, {VersionRecord("3.50")})), rom_status::kOk);
    // The text comes from the record handed to NcbBlockRom, so reading it shows that the block did
    // not stop the parse.
    EXPECT_EQ(std::memcmp(image->versionText, "3.50", 4), 0);
    EXPECT_EQ(image->bootBlocks[0].moduleCount, 17);
    // The 17 modules of the block and two from outside it.
    ASSERT_EQ(image->moduleCount, 19);
    EXPECT_STREQ(image->modules[16].blockName, "NCB00");
    EXPECT_EQ(image->modules[16].data[0], 16);
}

// A block whose chain comes back to its first module ends there: each module is in the table
// once, and the parse goes on.
TEST_F(Parse, BlockChainThatLoopsKeepsEachModuleOnce) {
    RomBuilder b = BasicRom(0x40000, false);
    BlockSpec block = Block(0x20000, 0x1000);
    // Link(32) sends the second module back to the link field of the first, 32 bytes into the
    // block.
    block.Add(Module(0x40, Bytes(4, 1))).Add(Module(0x41, Bytes(4, 2)).Link(32));
    b.AddBlock(block);
    b.AddModule(Module(0x01, Bytes(8, 1)));
    std::vector<RecordSpec> records = BasicRecords(false);
    records.push_back(BlockListRecord({{kListBlock, 0xFF, 0x20000, 0x1000}}));
    b.AddModule(StoredRecordModule(RecordList(records)));
    const BuiltRom built = b.Build();
    // Guards the fixed 32 above. The second offset is 24 further on, a 20-byte header and 4 body
    // bytes; if the builder's layout changed, the chain would no longer loop and the test would
    // prove nothing.
    ASSERT_EQ(built.blocks[0].linkOffsets, (std::vector<std::uint32_t>{32, 56}));
    ASSERT_EQ(Run(built.bytes), rom_status::kOk);
    EXPECT_EQ(image->bootBlocks[0].moduleCount, 2);
    // Counted from the table as well, because the count kept in the block and the entries could
    // disagree.
    int inBlock = 0;
    for (std::uint16_t i = 0; i < image->moduleCount; ++i)
        if (std::strcmp(image->modules[i].blockName, "NCB00") == 0) ++inBlock;
    EXPECT_EQ(inBlock, 2);
}

TEST_F(Parse, AliasInABlockBelongsToNoBlock) {
    ModuleSpec aliased = Module(0x20, Bytes(8, 0x20), 3, 4);
    // 5 and 6 are the alias's own ids. The target ids checked below are the 3 and 4 of the module
    // it is attached to.
    aliased.aliases = {{0x21, 5, 6}};
    ASSERT_EQ(Run(NcbBlockRom({aliased, Module(0x40, Bytes(4, 0x40))})), rom_status::kOk);
    ASSERT_GE(image->moduleCount, 3);
    EXPECT_STREQ(image->modules[0].blockName, "NCB00");
    EXPECT_EQ(image->modules[0].aliasCount, 1);
    EXPECT_EQ(image->modules[1].isAlias, 1);
    EXPECT_STREQ(image->modules[1].blockName, "");
    EXPECT_EQ(image->modules[1].aliasTargetIdA, 3);
    // The module after the alias still belongs to the block, so the alias does not end the walk
    // through it.
    EXPECT_STREQ(image->modules[2].blockName, "NCB00");
}

// ---- Damaged input -------------------------------------------------------------------------

struct BadInput {
    const char* what;
    // A function rather than finished bytes, so each ROM is built only when its case runs.
    std::function<Bytes()> make;
    RomStatus status;
};

// A 256 KiB ROM: what `before` adds, the build-record module with the basic records and
// `extraRecords` (unless withRecords is false), then what `after` adds.
Bytes MakeRom(const std::function<void(RomBuilder&)>& before,
              const std::vector<RecordSpec>& extraRecords,
              const std::function<void(RomBuilder&)>& after = {}, bool withRecords = true) {
    // The order of the calls is the order of the modules. What `after` adds therefore follows the
    // build-record module, and an empty function is skipped.
    RomBuilder b = BasicRom(0x40000, false);
    if (before) before(b);
    std::vector<RecordSpec> records = BasicRecords(false);
    records.insert(records.end(), extraRecords.begin(), extraRecords.end());
    if (withRecords) b.AddModule(StoredRecordModule(RecordList(records)));
    if (after) after(b);
    return b.Build().bytes;
}

// The smallest ordinary content, for cases whose damage lies elsewhere.
void One(RomBuilder& b) { b.AddModule(Module(0x01, Bytes(8, 1))); }

std::vector<BadInput> BadInputs() {
    std::vector<BadInput> cases = {
        {"empty", [] { return Bytes{}; }, rom_status::kNoSignature},
        {"100000 bytes",
         [] {
             Bytes b(100000);
             std::iota(b.begin(), b.end(), 0);
             return b;
         },
         rom_status::kBadRomSize},
        {"no signature",
         [] {
             // The size is one that a parse accepts, so only the signature text can be the reason
             // for the refusal.
             RomBuilder b(0x40000);
             SlotSpec slot;
             slot.offset = 0x2FFE0;
             slot.signature = "ZOQBIOSX";
             b.SetSlot(slot);
             One(b);
             return b.Build().bytes;
         },
         rom_status::kNoSignature},
        {"no build-record module", [] { return MakeRom(One, {}, {}, false); },
         rom_status::kNoBuildRecords},
        {"unknown tag 0x22",
         [] {
             // The record is well formed apart from its tag, with one entry of one byte.
             RecordSpec r;
             r.tag = 0x22;
             r.entrySize = 1;
             r.entries = {{0}};
             return MakeRom(One, {r});
         },
         rom_status::kUnknownRecordTag},
        {"tag 0x40 count above 128",
         [] {
             RecordSpec r = ListedModulesRecord({});
             // Only the count is raised and no entries are added. 129 is the first value above the
             // limit.
             r.entryCount = 129;
             return MakeRom(One, {r});
         },
         rom_status::RecordLayout(0x40)},
        {"tag 0x50 entries past the list end",
         [] {
             RecordSpec r = BlockListRecord({{0, 0xFF, 0x1000, 4}});
             // One entry is written but three are announced, so the last two would be read from
             // beyond the list.
             r.entryCount = 3;
             return MakeRom(One, {r});
         },
         rom_status::RecordLayout(0x50)},
        {"next offset not moving forward",
         [] {
             std::vector<RecordSpec> records = BasicRecords(false);
             // An offset of 0 points back instead of forward. A walk that followed it could come
             // round to records it had already read.
             records[1].next = 0;
             return OneModuleRom(records);
         },
         rom_status::RecordLayout(0x10)},
        {"boot region larger than the ROM",
         [] { return MakeRom(One, {BootRegionRecord(0x80000, 0)}); }, rom_status::kOutsideRom},
        {"full module table",
         [] {
             return MakeRom(
                 [](RomBuilder& b) {
                     // The <= makes one module more than the table can hold, even without the
                     // build-record module. The bodies are empty to keep the ROM within its size.
                     for (std::size_t i = 0; i <= kRomMaxModules; ++i) b.AddModule(Module(1, {}));
                 },
                 {});
         },
         rom_status::kModuleTableFull},
        {"link outside the file",
         [] {
             return MakeRom({}, {}, [](RomBuilder& b) {
                 ModuleSpec m = Module(0x01, Bytes(8, 1));
                 // As an address this is 0xFFFF0 + 0xFFFE, or 0x10FFEE. Less the bias of 0xC0000
                 // it gives offset 0x4FFEE, past the end at 0x40000.
                 m.link = 0xFFFFFFFE;  // FFFF:FFFE lies above a 256 KiB ROM
                 b.AddModule(m);
             });
         },
         rom_status::kOutsideRom},
        {"body outside the file",
         [] {
             return MakeRom({}, {}, [](RomBuilder& b) {
                 ModuleSpec m = Module(0x01, Bytes(8, 1));
                 // The header announces 0x30000 bytes, though the body that was written has 8.
                 m.size = 0x30000;
                 b.AddModule(m);
             });
         },
         rom_status::kOutsideRom},
        {"block offset outside the file",
         [] { return MakeRom(One, {BlockListRecord({{kListBlock, 0xFF, 0x3FFF0, 0x10}})}); },
         rom_status::kOutsideRom},
        {"block-relative link outside the file",
         [] {
             return MakeRom(
                 [](RomBuilder& b) {
                     BlockSpec s;
                     s.offset = 0x20000;
                     s.size = 0x100;
                     // The link counts from the start of the block, so it leads to 0x120000 in a
                     // ROM of 0x40000 bytes.
                     s.firstModule = 0x100000;
                     b.AddBlock(s);
                     One(b);
                 },
                 {BlockListRecord({{kListBlock, 0xFF, 0x20000, 0x100}})});
         },
         rom_status::kOutsideRom},
        {"listed module outside the file",
         [] { return MakeRom(One, {ListedModulesRecord({{0, 0, 0x50000}})}); },
         rom_status::kOutsideRom},
        {"listed chain position without module",
         [] { return MakeRom(One, {ListedModulesRecord({{200, 16, 0xFFFFFFFF}})}); },
         rom_status::kListedModuleMissing},
        {"area outside the file",
         [] { return MakeRom(One, {BlockListRecord({{0, 0xFF, 0x3F000, 0x2000}})}); },
         rom_status::kOutsideRom},
        {"NCB area outside the boot block copy",
         [] { return MakeRom(One, {NcbAreaRecord(0x20000, 0x10)}); },
         rom_status::kNcbAreaOutside},
        {"parts without a final part",
         [] {
             return MakeRom({}, {}, [](RomBuilder& b) {
                 ModuleSpec m = Module(0x05, Bytes(8, 5));
                 // Marked as a part, but no module follows that could complete the run.
                 m.flags = kStored | kPart;
                 b.AddModule(m);
             });
         },
         rom_status::kPartRunBroken},
        {"pieces above the final total",
         [] {
             return MakeRom(
                 [](RomBuilder& b) {
                     ModuleSpec m = Module(0x05, {});
                     // The three pieces hold 24 bytes and the total given is 10, so joining them
                     // into a buffer of that size would overrun it.
                     b.AddMultiPart(m, {Bytes(8, 1), Bytes(8, 2), Bytes(8, 3)}, 10);
                 },
                 {});
         },
         rom_status::kPartRunBroken},
    };
    // Each record with an entry size its handler does not take.
    for (const std::uint8_t tag : std::initializer_list<std::uint8_t>{0x10, 0x20, 0x21, 0x2F, 0x30, 0x40, 0x41, 0x50, 0x60}) {
        // The tag is captured by value because the function is called long after this loop has
        // ended. The expected status is built from the same tag, so a refusal by another record's
        // handler does not pass.
        cases.push_back({"layout of a record", [tag] {
                             RecordSpec r;
                             r.tag = tag;
                             r.entrySize = 11;
                             r.entries = {Bytes(11, 0)};
                             return MakeRom(One, {r});
                         },
                         rom_status::RecordLayout(tag)});
    }
    return cases;
}

TEST_F(Parse, DamagedInputGivesItsStatus) {
    for (const BadInput& c : BadInputs()) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = c.make();
        // Run puts the image in place before it parses, so the check of parsed below is valid for
        // each case, the empty input included.
        EXPECT_EQ(Run(bytes), c.status) << std::hex << "0x" << c.status;
        EXPECT_EQ(image->parsed, 0);
    }
}

TEST_F(Parse, CyclicChainAndAliasRunPastTheEnd) {
    // Built once to learn the offsets, then patched: the last module links back to the first.
    RomBuilder b = BasicRom(0x40000, false);
    // The build-record module comes first here, so linkOffsets[0] belongs to it and linkOffsets[1]
    // to the module whose link is patched.
    b.AddModule(StoredRecordModule(RecordList(BasicRecords(false))));
    b.AddModule(Module(0x01, Bytes(8, 1)));
    const BuiltRom built = b.Build();
    Bytes cyclic = built.bytes;
    const std::uint32_t back = RomBuilder::EncodeLink(built.linkOffsets[0], false, built.bias);
    // Links are stored with the lowest byte first.
    for (int i = 0; i < 4; ++i) cyclic[built.linkOffsets[1] + i] = static_cast<std::uint8_t>(back >> (8 * i));
    EXPECT_EQ(Run(cyclic), rom_status::kChainCycle);

    // An alias header in the last 20 bytes: the run looks for its module above the ROM.
    Bytes alias = built.bytes;
    // The header takes up 0x3FFEC to 0x3FFFF, so whatever followed it would start at 0x40000, one
    // past the last byte.
    const std::uint32_t header = 0x40000 - 20;
    std::fill(alias.begin() + header, alias.end(), 0);
    alias[header + 14] = 0x21;
    alias[header + 15] = 0xC0;
    std::fill(alias.begin() + header + 8, alias.begin() + header + 12, 0xFF);
    // A link leads to the link field of a module, 8 bytes into its header, and not to the start of
    // the header.
    const std::uint32_t toAlias = RomBuilder::EncodeLink(header + 8, false, built.bias);
    for (int i = 0; i < 4; ++i) alias[built.linkOffsets[1] + i] = static_cast<std::uint8_t>(toAlias >> (8 * i));
    EXPECT_EQ(Run(alias), rom_status::kAliasRunOutside);
}

TEST_F(Parse, OpenRefusesByTheFileSizeBeforeReading) {
    const std::string dir = ::testing::TempDir();
    struct Case {
        const char* name;
        std::uint64_t size;
        RomStatus status;
    };
    // Sparse files: nothing of them may be read, so they pass under a 64 MiB limit.
    const Case cases[] = {
        {"4 GiB - 1", 0xFFFFFFFFull, rom_status::kRomTooLarge},
        {"6 GiB", 6ull << 30, rom_status::kRomTooLarge},
        {"16 MiB + 32 KiB", (16u << 20) + 0x8000, rom_status::kRomTooLarge},
        {"100,000 bytes", 100000, rom_status::kBadRomSize},
        {"16 MiB - 1", (16u << 20) - 1, rom_status::kBadRomSize},
        // Of the right size but holding only zeros: it is read and found to have no slot.
        {"16 MiB", 16u << 20, rom_status::kNoSignature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Named for this process: another build's tests may run beside this one.
        std::string path = dir;
        path.append("quilmark_sized_").append(std::to_string(::getpid())).append(".rom");
        ASSERT_TRUE(MakeSparseFile(path, c.size));
        const std::uint64_t limit = c.status == rom_status::kNoSignature ? 96u << 20 : 64u << 20;
        EXPECT_TRUE(RunWithMemoryLimit(limit, [&] {
            RomImageHandle opened;
            const RomStatus status = RomOpen(path.c_str(), &opened);
            return status == c.status;
        }));
        std::remove(path.c_str());
    }
}

TEST_F(Parse, RefusesWhatARebuildCouldNotWriteBack) {
    // An extended boot block whose size field is 0 (or less than its own header).
    for (const std::uint32_t size : {0u, 23u}) {
        SCOPED_TRACE(size);
        RomBuilder b = ExtendedBootBlockRom({Module(0x50, Bytes(8, 5))});
        b.AddModule(StoredRecordModule(RecordList(ExtendedBootBlockRecords())));
        // The extended boot block of this ROM starts at 0x6C000. Only its size field is
        // overwritten, and the rest stays valid.
        b.PutLe32(0x6C000 + rom_layout::kBlockSizeField, size);
        EXPECT_EQ(Run(b.Build().bytes), rom_status::kEbbTooSmall);
    }

    // A module body (at 0x20000) that holds a copy of the slot: the scan finds it first.
    RomBuilder b = BasicRom(0x40000, false);
    // The module starts 20 bytes early, at 0x1FFEC, so that its body begins at 0x20000. Its 64
    // bytes leave room for the 32 of the slot.
    b.AddModule(Module(0x01, Bytes(64, 1)).At(0x20000 - 20));
    b.AddModule(StoredRecordModule(RecordList(BasicRecords(false))));
    const BuiltRom built = b.Build();
    // The same ROM has to parse without the copy, so the refusal below can only come from the slot
    // bytes in the body.
    ASSERT_EQ(Run(built.bytes), rom_status::kOk);
    // The builder is used again with the same modules, and the copied slot replaces the first half
    // of the body.
    b.Put(0x20000, Bytes(built.bytes.begin() + built.slotOffset,
                         built.bytes.begin() + built.slotOffset + 32));
    EXPECT_EQ(Run(b.Build().bytes), rom_status::kSignatureInBody);
    EXPECT_EQ(image->parsed, 0);
}

TEST_F(Parse, OpenReportsFileProblems) {
    RomImageHandle opened;
    EXPECT_EQ(RomOpen("/nonexistent/quilmark.rom", &opened), rom_status::kFileOpen);
    const std::string empty = ::testing::TempDir() + "quilmark_empty.rom";
    { std::FILE* f = std::fopen(empty.c_str(), "wb"); std::fclose(f); }
    EXPECT_EQ(RomOpen(empty.c_str(), &opened), rom_status::kFileOpen);
    std::remove(empty.c_str());
    const std::string longPath(kRomPathChars + 1, 'a');
    EXPECT_EQ(RomOpen(longPath.c_str(), &opened), rom_status::kPathTooLong);
}

}  // namespace

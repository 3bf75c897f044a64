// Module table and boot-block list editing on a created image, and the counters kept in step.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "romlib/romlib.h"
#include "tests/support/image_fixture.h"

namespace {

class Table : public qmtest::ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        image->romSize = 0x40000;
        image->addressBias = 0xC0000;
    }

    // A table entry with a library-owned body of `size` bytes of `value`.
    static ModuleRecord Entry(std::uint8_t type, std::uint32_t size, std::uint8_t value = 0x5A) {
        ModuleRecord r{};
        r.header.type = type;
        r.header.size = size;
        r.data.assign(size + kRomBodySlack, 0xFF);
        std::fill_n(r.data.begin(), size, value);
        return r;
    }

    std::string WriteFile(const std::string& name, const std::string& bytes) {
        // The process id in the name keeps test runs going on at the same time from overwriting
        // each other's files.
        const auto path = std::filesystem::temp_directory_path() /
                          ("quilmark_table_" + std::to_string(::getpid()) + "_" + name);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test hands the path to the library.
        std::ofstream(path, std::ios::binary) << bytes;
        files.push_back(path);
        return path.string();
    }
    ~Table() override {
        for (const auto& f : files) std::filesystem::remove(f);
    }

    std::vector<std::filesystem::path> files;
};

TEST_F(Table, FindModuleIndexSkipsNonFinalPartsAndMatchesBothIds) {
    ModuleRecord part = Entry(0x0E, 4);
    part.header.idA = 1;
    part.header.idB = 2;
    ModuleRecord final = part;
    final.data.assign(kRomBodySlack, 0xFF);
    ASSERT_EQ(RomInsertModule(*image, 0xFFFF, final), rom_status::kOk);
    ASSERT_EQ(RomInsertModule(*image, 0xFFFF, Entry(0x0E, 4)), rom_status::kOk);
    // A non-final part cannot be inserted; the parse appends it directly.
    part.partState = 1;
    EXPECT_EQ(RomInsertModule(*image, 0, part), rom_status::kInsertNonFinalPart);
    // Put a non-final part in front, as a parse leaves it.
    image->modules.resize(3);
    image->modules[2] = image->modules[1];
    image->modules[1] = image->modules[0];
    image->modules[0] = Entry(0x0E, 4);
    image->modules[0].partState = 1;
    image->moduleCount = 3;

    EXPECT_EQ(RomFindModuleIndex(image, 0x0E, 0, 0), 1);
    EXPECT_EQ(RomFindModuleIndex(image, 0x0E, 2, 1), 1);
    EXPECT_EQ(RomFindModuleIndex(image, 0x0E, 1, 2), 0xFFFF);  // ids swapped
    EXPECT_EQ(RomFindModuleIndex(image, 0x1A, 0, 0), 0xFFFF);
}

TEST_F(Table, AddModuleFromFilePadsStoredBodyAndUpperCasesText) {
    ModuleRequest request{};
    request.type = 0x33;
    std::strcpy(request.sourcePath, WriteFile("ten", "0123456789").c_str());
    ASSERT_EQ(RomAddModule(*image, request), rom_status::kOk);
    const ModuleRecord& m = image->modules[0];
    EXPECT_EQ(m.header.size, 12u);
    EXPECT_EQ(m.header.size16, 12u);
    EXPECT_EQ(m.header.flags, 0x80);
    EXPECT_EQ(m.placementGroup, 1);
    EXPECT_EQ(m.data[10], 0xFF);
    EXPECT_EQ(m.data[11], 0xFF);

    request.type = 0x0C;
    std::strcpy(request.sourcePath, WriteFile("text", "abc").c_str());
    ASSERT_EQ(RomAddModule(*image, request), rom_status::kOk);
    EXPECT_EQ(std::memcmp(image->modules[1].data.data(), "ABC", 3), 0);
    EXPECT_EQ(image->modules[1].data[3], 0xFF);

    std::strcpy(request.sourcePath, "/nonexistent/quilmark");
    EXPECT_EQ(RomAddModule(*image, request), rom_status::kFileRead);
}

TEST_F(Table, AddModuleFromBufferAndAlias) {
    // A 10-byte handed-in body rounds up to 12: the entry must still hold 12 readable bytes.
    ModuleRequest request{};
    request.type = 0x0E;
    request.data.assign(10, 0x11);
    request.defaultIdA = 7;
    request.defaultIdB = 8;
    ASSERT_EQ(RomAddModule(*image, request), rom_status::kOk);
    const ModuleRecord& m = image->modules[0];
    ASSERT_GE(m.data.size(), m.header.size);
    EXPECT_EQ(m.data[9], 0x11);
    EXPECT_EQ(m.data[11], 0xFF);
    EXPECT_EQ(m.header.idA, 7);
    EXPECT_EQ(m.header.idB, 8);

    ModuleRequest alias{};
    alias.aliasMark = 1;
    alias.aliasTargetIdA = 3;
    alias.aliasTargetIdB = 4;
    ASSERT_EQ(RomAddModule(*image, alias), rom_status::kOk);
    const ModuleRecord& a = image->modules[1];
    EXPECT_EQ(a.header.type, 0x20);
    EXPECT_EQ(a.header.size, 20u);
    EXPECT_EQ(a.header.flags, 0xC0);
    EXPECT_TRUE(a.data.empty());

    ModuleRequest none{};
    EXPECT_EQ(RomAddModule(*image, none), rom_status::kRequestNoBody);
}

TEST_F(Table, InsertAppendKeepsBufferInsertAtIndexCopies) {
    ModuleRecord first = Entry(1, 8);
    const std::uint8_t* const body = first.data.data();
    ASSERT_EQ(RomInsertModule(*image, 0xFFFF, std::move(first)), rom_status::kOk);
    EXPECT_EQ(image->modules[0].data.data(), body);

    ModuleRecord second = Entry(2, 8, 0x77);
    ASSERT_EQ(RomInsertModule(*image, 0, second), rom_status::kOk);
    EXPECT_NE(image->modules[0].data.data(), second.data.data());
    EXPECT_EQ(image->modules[0].data[7], 0x77);
    EXPECT_EQ(image->modules[0].data[8], 0xFF);
    EXPECT_EQ(image->modules[1].header.type, 1);

    EXPECT_EQ(RomDeleteModule(*image, 2), rom_status::kModuleIndexRange);
    EXPECT_EQ(RomDeleteModule(*image, 0), rom_status::kOk);
    EXPECT_EQ(RomDeleteModule(*image, 0), rom_status::kOk);
    EXPECT_EQ(RomDeleteModule(*image, 0), rom_status::kModuleTableEmpty);
}

TEST_F(Table, InsertAndDeleteKeepCountersInStep) {
    struct Case {
        const char* what;
        std::uint32_t fixedAddress;
        std::uint8_t alignment;
        const char* blockName;
        RomStatus status;
        int fixed, aligned, alignedBlock;
    };
    const Case cases[] = {
        {"floating", 0, 0, "", rom_status::kOk, 0, 0, 0},
        {"listed without address", 0xFFFFFFFF, 0, "", rom_status::kOk, 0, 0, 0},
        {"fixed", 0xF0000, 0, "", rom_status::kOk, 1, 0, 0},
        {"aligned", 0, 16, "", rom_status::kOk, 0, 1, 0},
        {"aligned in a block", 0, 16, "NCB00", rom_status::kOk, 0, 0, 1},
        {"fixed below the bias", 0x1000, 0, "", rom_status::kAddressBelowBias, 0, 0, 0},
        {"fixed in a block", 0xF0000, 0, "EBB", rom_status::kFixedModuleConflict, 0, 0, 0},
        {"fixed and aligned", 0xF0000, 16, "", rom_status::kFixedModuleConflict, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleRecord r = Entry(1, 4);
        r.fixedAddress = c.fixedAddress;
        r.alignment = c.alignment;
        std::strcpy(r.blockName, c.blockName);
        ASSERT_EQ(RomInsertModule(*image, 0, r), c.status);
        EXPECT_EQ(image->fixedModuleCount, c.fixed);
        EXPECT_EQ(image->alignedModuleCount, c.aligned);
        EXPECT_EQ(image->alignedBlockModuleCount, c.alignedBlock);
        EXPECT_EQ(image->extendedLayout, c.fixed != 0 ? 1 : 0);
        if (c.status == rom_status::kOk) {
            ASSERT_EQ(RomDeleteModule(*image, 0), rom_status::kOk);
        }
        EXPECT_EQ(image->fixedModuleCount + image->alignedModuleCount +
                      image->alignedBlockModuleCount + image->moduleCount,
                  0);
    }
}

TEST_F(Table, AlignedCountStopsAt128) {
    for (int i = 0; i < 128; ++i) {
        ModuleRecord r{};
        r.alignment = 16;
        ASSERT_EQ(RomInsertModule(*image, 0xFFFF, r), rom_status::kOk);
    }
    ModuleRecord r{};
    r.alignment = 16;
    EXPECT_EQ(RomInsertModule(*image, 0xFFFF, r), rom_status::kAlignedCountRange);
    EXPECT_EQ(image->moduleCount, 128);
}

TEST_F(Table, TableFullRefusesInsert) {
    image->moduleCount = kRomMaxModules;
    image->modules.resize(kRomMaxModules);
    ModuleRecord r{};
    EXPECT_EQ(RomInsertModule(*image, 0xFFFF, r), rom_status::kModuleTableFull);
    ModuleRequest alias{};
    alias.aliasMark = 1;
    EXPECT_EQ(RomAddModule(*image, alias), rom_status::kModuleTableFull);
    EXPECT_EQ(image->modules.size(), kRomMaxModules);
}

TEST_F(Table, BootBlocksGetKindHeaderAndLayoutFlag) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        const char* headerName;
    };
    const Case cases[] = {{"BBFS", 2, "ZOQNCBLK"}, {"EBB", 1, "ZOQEBBLK"}, {"NCB00", 0, "ZOQNCBLK"}};
    std::uint8_t i = 0;
    for (const Case& c : cases) {
        BlockRequest request{};
        std::strcpy(request.name, c.name);
        request.address = 0xC8000;
        request.size = 0x1000;
        ASSERT_EQ(RomAddBootBlock(*image, request), rom_status::kOk);
        const BootBlockRecord& b = image->bootBlocks[i++];
        EXPECT_EQ(b.kind, c.kind) << c.name;
        EXPECT_EQ(std::memcmp(b.blockHeader, c.headerName, 8), 0) << c.name;
        EXPECT_EQ(b.offset, 0x8000u);
        EXPECT_EQ(b.blockHeader[8], 24);
        EXPECT_EQ(b.blockHeader[13], 0x10);  // size 0x1000
        EXPECT_EQ(b.blockHeader[20], 0xFF);
    }

    BlockRequest bad{};
    EXPECT_EQ(RomAddBootBlock(*image, bad), rom_status::kBlockEmptyName);
    std::memset(bad.name, 'N', sizeof bad.name);  // 65 characters, no terminator
    EXPECT_EQ(RomAddBootBlock(*image, bad), rom_status::kBlockNameTooLong);
    std::strcpy(bad.name, "NCB09");
    bad.address = 0x1000;
    EXPECT_EQ(RomAddBootBlock(*image, bad), rom_status::kAddressBelowBias);

    // Only the extended boot block left: the simple layout.
    image->ebbSize = 0x1000;
    ASSERT_EQ(RomDeleteBootBlock(*image, 2), rom_status::kOk);
    EXPECT_EQ(image->extendedLayout, 1);
    ASSERT_EQ(RomDeleteBootBlock(*image, 0), rom_status::kOk);
    EXPECT_EQ(std::strcmp(image->bootBlocks[0].name, "EBB"), 0);
    EXPECT_EQ(image->extendedLayout, 0);
    EXPECT_EQ(RomDeleteBootBlock(*image, 1), rom_status::kBlockIndexRange);
    ASSERT_EQ(RomDeleteBootBlock(*image, 0), rom_status::kOk);
    EXPECT_EQ(RomDeleteBootBlock(*image, 0), rom_status::kBlockListEmpty);
}

TEST_F(Table, ComputeSpace) {
    struct Case {
        std::uint32_t size, rawSize, fixedAddress;
        std::uint8_t alignment, aliases;
        const char* blockName;
        std::uint32_t space;
    };
    const Case cases[] = {
        {100, 0, 0xF0000, 0, 0, "", 144},  // 20 -> 32, + 100 = 132 -> 144
        {100, 0, 0, 0, 0, "", 120},
        {100, 0, 0, 16, 0, "", 132},
        {100, 0, 0, 16, 0, "NCB00", 120},  // block modules do not pad for alignment
        {10, 0, 0, 0, 2, "", 72},
        {10, 30, 0, 0, 0, "", 52},
    };
    image->modules.resize(1);
    for (const Case& c : cases) {
        ModuleRecord& e = image->modules[0];
        e = ModuleRecord{};
        e.header.size = c.size;
        e.rawSize = c.rawSize;
        e.fixedAddress = c.fixedAddress;
        e.alignment = c.alignment;
        e.aliasCount = c.aliases;
        std::strcpy(e.blockName, c.blockName);
        image->moduleCount = 1;
        RomComputeSpaces(*image);
        EXPECT_EQ(e.space, c.space) << c.size << " " << c.space;
    }
    image->moduleCount = 0;
    image->modules.clear();
}

TEST_F(Table, CountAliasesAndBlockModules) {
    auto add = [&](std::uint8_t type, bool alias, std::uint16_t a, std::uint16_t b,
                   const char* block) {
        ModuleRecord& e = image->modules.emplace_back();
        ++image->moduleCount;
        e.header.type = type;
        e.header.idA = alias ? 0 : a;
        e.header.idB = alias ? 0 : b;
        e.isAlias = alias;
        e.aliasTargetIdA = alias ? a : 0;
        e.aliasTargetIdB = alias ? b : 0;
        std::strcpy(e.blockName, block);
    };
    add(0x20, false, 1, 2, "NCB00");
    add(0x21, true, 1, 2, "");
    add(0x22, true, 1, 2, "");
    add(0x23, true, 2, 1, "");  // names another module
    for (int i = 0; i < 15; ++i) add(0x30, false, 0, 0, "NCB00");
    std::strcpy(image->bootBlocks.emplace_back().name, "NCB00");

    RomCountAliases(*image);
    EXPECT_EQ(image->modules[0].aliasCount, 2);
    RomCountBlockModules(*image);
    // 3 for the module and its aliases, then 15 more: the sum stays at 16 once above it.
    EXPECT_EQ(image->bootBlocks[0].moduleCount, 16);
    image->moduleCount = 0;
    image->modules.clear();
}

}  // namespace

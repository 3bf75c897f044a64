#include "tests/support/rom_shapes.h"

namespace qmtest {

namespace {

ModuleSpec OneModule() { return Module(0x01, Bytes(8, 1)); }

}  // namespace

Bytes OneModuleRom(const std::vector<RecordSpec>& records) {
    RomBuilder b = BasicRom(0x40000, false);
    b.AddModule(OneModule());
    b.AddModule(StoredRecordModule(RecordList(records)));
    return b.Build().bytes;
}

Bytes NcbBlockRom(const std::vector<ModuleSpec>& blockModules,
                  const std::vector<RecordSpec>& extraRecords) {
    RomBuilder b = BasicRom(0x40000, false);
    BlockSpec block = Block(0x20000, 0x1000);
    block.modules = blockModules;
    b.AddBlock(block);
    b.AddModule(OneModule());
    std::vector<RecordSpec> records = BasicRecords(false);
    // Repeats the offset and size given to Block above; the two must stay equal.
    records.push_back(BlockListRecord({{kListBlock, 0xFF, 0x20000, 0x1000}}));
    records.insert(records.end(), extraRecords.begin(), extraRecords.end());
    b.AddModule(StoredRecordModule(RecordList(records)));
    return b.Build().bytes;
}

RomBuilder ExtendedBootBlockRom(const std::vector<ModuleSpec>& blockModules,
                                std::uint32_t padBelowBoot) {
    RomBuilder b(0x80000);
    // The slot ends padBelowBoot bytes below the block: without padding it lies at 0x6BFE0 and
    // ends at 0x6C000.
    b.SetSlot(Slot(0x6C000 - padBelowBoot - 32));
    BlockSpec ebb = Block(0x6C000, 0x4000).Name("ZOQEBBLK");
    ebb.modules = blockModules;
    b.AddBlock(ebb);
    return b;
}

std::vector<RecordSpec> ExtendedBootBlockRecords(std::uint32_t padBelowBoot) {
    // 0x80000 - 0x14000 = 0x6C000, the offset at which the builder places the extended boot block.
    return BasicRecords(false, 0x14000, padBelowBoot);
}

Bytes BlockListRom(const std::vector<std::vector<BlockListEntry>>& lists) {
    RomBuilder b = ExtendedBootBlockRom({Module(0x50, Bytes(8, 0x50))});
    b.AddModule(OneModule());
    std::vector<RecordSpec> records = ExtendedBootBlockRecords();
    for (const std::vector<BlockListEntry>& list : lists) {
        for (const BlockListEntry& entry : list)
            if ((entry.flags & kListBlock) != 0) b.AddBlock(Block(entry.offset, entry.size));
        records.push_back(BlockListRecord(list));
    }
    b.AddModule(StoredRecordModule(RecordList(records)));
    return b.Build().bytes;
}

std::vector<BlockListEntry> BlockListEntries(std::uint8_t flags, int count, std::uint32_t from) {
    std::vector<BlockListEntry> list;
    for (int k = 0; k < count; ++k)
        list.push_back({flags, 0xFF, from + 0x100u * static_cast<std::uint32_t>(k), 0x100});
    return list;
}

RomBuilder ExtendedLayoutRom(const Bytes& logoStream) {
    RomBuilder b(0x80000);
    b.SetSlot(Slot(0x5FFE0));
    // Gives the modules types 0x50, 0x51 and so on, each body filled with its own type value so
    // they can be told apart.
    const auto block = [](std::uint32_t offset, const char* name, int modules) {
        BlockSpec s = Block(offset, 0x1000).Name(name);
        for (int i = 0; i < modules; ++i) {
            const auto type = static_cast<std::uint8_t>(0x50 + i);
            s.Add(Module(type, Bytes(8, type)));
        }
        return s;
    };
    BlockSpec ebb = block(0x60000, "ZOQEBBLK", 2);
    ebb.size = 0x10000;
    b.AddBlock(ebb);
    b.AddBlock(block(0x40000, "ZOQNCBLK", 2));
    b.AddBlock(block(0x41000, "ZOQNCBLK", 1));
    b.AddBlock(block(0x78000, "ZOQNCBLK", 1));
    // The last byte of the area at 0x43000; everything else there keeps the fill 0xFF, which is
    // what makes this area non-uniform.
    b.Put(0x43FFF, {0x00});

    b.AddModule(Module(0x01, Bytes(12, 1)));
    b.AddModule(Module(0x02, Bytes(12, 2)));
    // The fixed position ties in with the listed address 0xD0014 below: 0x50000 plus the 20-byte
    // header plus the default bias 0x80000 of a 512 KiB ROM.
    b.AddModule(Module(0x03, Bytes(12, 3)).At(0x50000));
    // logoStream needs at least 1000 bytes, since the cuts are taken without a check. The pieces
    // become three entries on the chain.
    b.AddMultiPart(Module(0x0E).Compressed(),
                   {Bytes(logoStream.begin(), logoStream.begin() + 500),
                    Bytes(logoStream.begin() + 500, logoStream.begin() + 1000),
                    Bytes(logoStream.begin() + 1000, logoStream.end())});
    b.AddModule(Module(0x20, Bytes(8, 0x20)).Ids(3, 4).Alias(0x21, 5, 6));
    // The block list is not in address order, and its entries with flags 0 are plain areas with no
    // AddBlock call behind them.
    std::vector<RecordSpec> records = {
        VersionRecord("1.01"), LayoutRecord(0, 0), TopItemsRecord(0xFFE0, 0xFFF0),
        NcbAreaRecord(0x8000, 0x1000), StampRecord(0xFF00, 0xFF04), BootRegionRecord(0x20000, 0),
        ListedModulesRecord({{1, 16, 0xFFFFFFFF}, {0, 0, 0xD0014}}), BlockAlignRecord({{1, 1, 16}}),
        BlockListRecord({{kListBlock, 0xFF, 0x40000, 0x1000},
                         {0, 0xFF, 0x42000, 0x1000},
                         {kListBlock, 0xEE, 0x78000, 0x1000},
                         {kListBlock, 0xFF, 0x41000, 0x1000},
                         {0, 0xFF, 0x43000, 0x1000}})};
    b.AddModule(StoredRecordModule(RecordList(records)));
    return b;
}

}  // namespace qmtest

// Fixture ROMs that more than one test builds: each shape is written once here, on the fixture
// builder and the record helpers, and returned as a builder (so a test can still add raw bytes)
// or as finished bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "rombuilder/rom_builder.h"
#include "rombuilder/rom_records.h"

namespace qmtest {

// 256 KiB, segmented links: one stored 8-byte module of type 0x01, then the build-record module
// holding `records` as they are.
Bytes OneModuleRom(const std::vector<RecordSpec>& records);

// 256 KiB, segmented links: an NCB block of 4 KiB at 0x20000 holding `blockModules`, one module
// of type 0x01 in the main chain, and the basic records with the block listed, then `extraRecords`.
Bytes NcbBlockRom(const std::vector<ModuleSpec>& blockModules,
                  const std::vector<RecordSpec>& extraRecords = {});

// 512 KiB, segmented links, simple layout: a boot region of 0x14000 bytes that begins with an
// extended boot block of 16 KiB at 0x6C000 holding `blockModules`, and the slot `padBelowBoot`
// bytes below the region. The test adds its main-chain modules, then the build-record module
// with ExtendedBootBlockRecords (and any records of its own).
RomBuilder ExtendedBootBlockRom(const std::vector<ModuleSpec>& blockModules,
                                std::uint32_t padBelowBoot = 0);
// The basic records of that shape: its boot region and padding.
std::vector<RecordSpec> ExtendedBootBlockRecords(std::uint32_t padBelowBoot = 0);

// The ExtendedBootBlockRom shape (one module in its extended boot block, one in the main chain)
// with `lists` as its tag-0x50 records, one record per list: a 24-byte block header is written
// at the offset of every block entry, and area entries cover bytes of the ROM's fill.
Bytes BlockListRom(const std::vector<std::vector<BlockListEntry>>& lists);
// `count` tag-0x50 entries of 256 bytes each, one after the other from file offset `from`:
// blocks (flags kListBlock) or areas (flags 0).
std::vector<BlockListEntry> BlockListEntries(std::uint8_t flags, int count, std::uint32_t from);

// 512 KiB, segmented links, extended layout, complete with its build-record module:
// - an extended boot block of 64 KiB at 0x60000 with modules 0x50 and 0x51 (8 bytes each);
// - NCB blocks of 4 KiB at 0x40000 (0x50, 0x51), 0x41000 (0x50) and 0x78000 (0x50), the last
//   inside the boot block, where the NCB area record (0x8000, 0x1000) names it: a BBFS block;
// - a uniform area at 0x42000 and a non-uniform one at 0x43000 (its last byte is 0x00);
// - main chain: 0x01, 0x02 (listed as aligned to 16), 0x03 at 0x50000 (listed as fixed), a
//   three-part compressed logo (0x0E) of `logoStream` cut at 500 and 1000, and 0x20 (ids 3, 4)
//   with an alias 0x21 (ids 5, 6);
// - the second module of the block at 0x40000 aligned to 16.
RomBuilder ExtendedLayoutRom(const Bytes& logoStream);

}  // namespace qmtest

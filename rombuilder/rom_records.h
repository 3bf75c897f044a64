// Build-record fixtures for the ROM fixture builder: record lists with any records (including
// damaged frames), the build-record module that carries them (stored, or a committed LZH
// stream), and small helpers for the ROM shapes the parse tests need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rombuilder/rom_builder.h"

namespace qmtest {

// One build record: tag, entry size, entries (each entrySize bytes unless damaged on purpose).
struct RecordSpec {
    std::uint8_t tag = 0;
    std::uint8_t entrySize = 0;
    std::vector<Bytes> entries;
    std::optional<std::uint8_t> entryCount;  // raw count byte instead of entries.size()
    std::optional<std::uint16_t> next;       // raw next offset instead of the chained one
};

// The records one after the other; each next offset points at the following record and the
// last one's is 0xFFFF. `padding` zero bytes follow the list.
Bytes RecordList(const std::vector<RecordSpec>& records, std::size_t padding = 0);

RecordSpec LayoutRecord(std::uint8_t mode, std::uint8_t linkFlags);                  // 0x10
RecordSpec TopItemsRecord(std::uint32_t savedItem, std::uint32_t bootChecksum);     // 0x20
// The 17-byte entry of the extended tag-0x20 form with an NCB pair and its flags byte.
RecordSpec ExtendedTopItemsRecord(std::uint32_t savedItem, std::uint32_t bootChecksum,
                                  std::uint32_t ncbOffset, std::uint32_t ncbSize,
                                  std::uint8_t flags);
RecordSpec NcbAreaRecord(std::uint32_t offset, std::uint32_t size);                 // 0x21
RecordSpec StampRecord(std::uint32_t dateOffset, std::uint32_t timeOffset);         // 0x2F
RecordSpec BootRegionRecord(std::uint32_t regionSize, std::uint32_t padBelowBoot);  // 0x30

struct ListedEntry {
    std::uint8_t index = 0;
    std::uint8_t alignment = 0;
    std::uint32_t address = 0xFFFFFFFF;
};
RecordSpec ListedModulesRecord(const std::vector<ListedEntry>& entries);  // 0x40

struct BlockAlignEntry {
    std::uint8_t block = 0;
    std::uint8_t position = 0;
    std::uint8_t alignment = 0;
};
RecordSpec BlockAlignRecord(const std::vector<BlockAlignEntry>& entries);  // 0x41

inline constexpr std::uint8_t kListBlock = 0x02;  // tag-0x50 flags: a block, else an area
struct BlockListEntry {
    std::uint8_t flags = 0;
    std::uint8_t fill = 0xFF;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};
RecordSpec BlockListRecord(const std::vector<BlockListEntry>& entries);  // 0x50
RecordSpec VersionRecord(std::string_view text);                        // 0x60 (4 characters)

// The build-record module (type 0x80) holding `list` stored as it is.
ModuleSpec StoredRecordModule(const Bytes& list);
// The build-record module holding an LZH stream (the bytes of a committed .lzs file).
ModuleSpec CompressedRecordModule(const Bytes& stream);

// The records a plain ROM carries: version "1.01", layout (mode 0, link flags), top items
// (savedItem 0xFFE0, boot checksum 0xFFF0), stamp (0xFF00, 0xFF04), boot region (64 KiB unless
// told, with `padBelowBoot` bytes of padding below it).
std::vector<RecordSpec> BasicRecords(bool flatLinks, std::uint32_t bootRegionSize = 0x10000,
                                     std::uint32_t padBelowBoot = 0);
// A builder for a ROM of romSize bytes with its slot right below the top 64 KiB (flat or
// segmented links); the test adds modules, then the build-record module.
RomBuilder BasicRom(std::uint32_t romSize, bool flatLinks);

// A whole file's bytes; throws std::runtime_error when it cannot be read.
Bytes ReadFileBytes(const std::string& path);
// The ROM twice, one copy after the other, as some dumps hold it.
Bytes Doubled(const Bytes& rom);
// `rom` with the boot block checksum of BasicRecords set, as the rebuild sets it: the 32-bit word
// at 0xFFF0 of the top 64 KiB makes the word sum of the top `bootSize` bytes zero. A ROM that
// carries it passes the boot block check, as a ROM from the field does.
Bytes SealBootBlock(Bytes rom, std::uint32_t bootSize = 0x10000);

}  // namespace qmtest

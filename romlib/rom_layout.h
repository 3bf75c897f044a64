// Offsets, flags and constants of the structures inside a ROM file: the 32-byte signature slot,
// the 20-byte module header, the 24-byte block header and the build-record frame.
#pragma once

#include <cstdint>

namespace rom_layout {

// Signature slot (32 bytes, starts at a multiple of 32).
inline constexpr std::uint32_t kSlotSize = 32;
inline constexpr std::uint32_t kSlotFillComplement = 4;
inline constexpr std::uint32_t kSlotLayoutMode = 5;
inline constexpr std::uint32_t kSlotFlags = 6;
inline constexpr std::uint32_t kSlotSignature = 10;  // "ZOQBIOSC"
inline constexpr std::uint32_t kSlotVersion = 18;    // "0800"
inline constexpr std::uint32_t kSlotCheckedLength = 22;
inline constexpr std::uint32_t kSlotChecksum = 24;
inline constexpr std::uint32_t kSlotFirstLink = 28;
inline constexpr std::uint32_t kSignatureToFirstLink = kSlotFirstLink - kSlotSignature;  // 18
inline constexpr char kSignatureText[] = "ZOQBIOSC";                                   // 8 chars
inline constexpr std::uint32_t kSignatureLength = 8;
inline constexpr std::uint8_t kSlotFlagFlatLinks = 0x01;
inline constexpr std::uint8_t kSlotFlagExtraBlocks = 0x02;
inline constexpr std::uint8_t kSlotFlagSplitModule = 0x04;

// Module header (20 bytes, body at 20). A link points at the header's byte 8.
inline constexpr std::uint32_t kHeaderSize = 20;
inline constexpr std::uint32_t kHeaderSizeField = 0;
inline constexpr std::uint32_t kHeaderChecksum = 4;
inline constexpr std::uint32_t kHeaderLink = 8;
inline constexpr std::uint32_t kHeaderSize16 = 12;
inline constexpr std::uint32_t kHeaderType = 14;
inline constexpr std::uint32_t kHeaderFlags = 15;
inline constexpr std::uint32_t kHeaderIdA = 16;
inline constexpr std::uint32_t kHeaderIdB = 18;
inline constexpr std::uint32_t kLinkToBody = kHeaderSize - kHeaderLink;  // 12
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFF;

inline constexpr std::uint8_t kFlagStored = 0x80;     // body stored as is (clear: LZH stream)
inline constexpr std::uint8_t kFlagAlias = 0x40;      // alias header, no body
inline constexpr std::uint8_t kFlagPart = 0x20;       // continues in the next chain entry
inline constexpr std::uint8_t kFlagGroup = 0x10;      // placement group 1

// Module types with a meaning here.
inline constexpr std::uint8_t kTypeFullLogo = 0x0E;
inline constexpr std::uint8_t kTypeSmallLogo = 0x1A;
inline constexpr std::uint8_t kTypeAliasTarget = 0x20;
inline constexpr std::uint8_t kTypeBuildRecords = 0x80;
inline constexpr std::uint8_t kTypeText = 0x0C;

// Block header (24 bytes).
inline constexpr std::uint32_t kBlockHeaderSize = 24;
inline constexpr std::uint32_t kBlockName = 0;
inline constexpr std::uint32_t kBlockHeaderLength = 8;
inline constexpr std::uint32_t kBlockHeaderChecksum = 10;
inline constexpr std::uint32_t kBlockSizeField = 12;
inline constexpr std::uint32_t kBlockChecksum = 16;
inline constexpr std::uint32_t kBlockFirstModule = 20;
inline constexpr char kEbbName[] = "ZOQEBBLK";
inline constexpr char kNcbName[] = "ZOQNCBLK";

// Build-record frame: u16 next, u8 tag, u8 entry size, u8 entry count, entries from byte 5.
inline constexpr std::uint32_t kRecordNext = 0;
inline constexpr std::uint32_t kRecordTag = 2;
inline constexpr std::uint32_t kRecordEntrySize = 3;
inline constexpr std::uint32_t kRecordEntryCount = 4;
inline constexpr std::uint32_t kRecordPayload = 5;

// Build-record tags, each with the entry size its records carry and the most entries they hold.
struct RecordShape {
    std::uint8_t tag;
    std::uint8_t entrySize;
    std::uint8_t maxCount;
};
inline constexpr RecordShape kLayoutRecord{0x10, 2, 1};          // layout mode, link flags
inline constexpr RecordShape kTopItemsRecord{0x20, 8, 1};        // saved item, boot checksum
inline constexpr RecordShape kNcbAreaRecord{0x21, 8, 1};         // NCB area offset and size
inline constexpr RecordShape kStampRecord{0x2F, 8, 1};           // BCD date and time offsets
inline constexpr RecordShape kBootBlockRecord{0x30, 8, 1};       // boot region size, padding
inline constexpr RecordShape kListedModulesRecord{0x40, 6, 128}; // index, alignment, address
inline constexpr RecordShape kBlockAlignRecord{0x41, 3, 128};    // block, position, alignment
inline constexpr RecordShape kBlockListRecord{0x50, 10, 64};     // flags, fill, offset, size
inline constexpr RecordShape kVersionRecord{0x60, 4, 1};         // 4 characters
inline constexpr std::uint8_t kLinkFlagFlat = 0x01;      // layout record, entry byte 1
inline constexpr std::uint8_t kNcbPairValid = 0x01;      // extended top-items entry, byte 16
inline constexpr std::uint32_t kExtendedTopItemsSize = 17;  // entry size that holds the NCB pair
inline constexpr std::uint8_t kListFlagAreaCopy = 0x01;  // block-list entry: an area with its bytes
inline constexpr std::uint8_t kListFlagBlock = 0x02;     // block-list entry: a block, else an area
inline constexpr std::uint32_t kListedNoAddress = 0xFFFFFFFF;  // listed entry without an address

// Boot-block record kinds and names.
inline constexpr std::uint8_t kBlockKindNcb = 0;
inline constexpr std::uint8_t kBlockKindEbb = 1;
inline constexpr std::uint8_t kBlockKindBbfs = 2;
inline constexpr char kEbbBlockName[] = "EBB";
inline constexpr char kBbfsBlockName[] = "BBFS";
inline constexpr std::uint32_t kMaxBlockModules = 16;

// The top 64 KiB of the ROM holds the boot block's fixed places.
inline constexpr std::uint32_t kTopSize = 0x10000;

}  // namespace rom_layout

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

// The top 64 KiB of the ROM holds the boot block's fixed places.
inline constexpr std::uint32_t kTopSize = 0x10000;

}  // namespace rom_layout

// In-memory image of one opened ROM: the module table, the boot-block list, the fixed data areas
// and what the last rebuild reports. Everything whose size comes from the ROM (the module table,
// the boot-block and area lists, the ROM bytes, the record area, the boot block copy, the area
// bytes and the module bodies) lives in vectors the image owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "romlib/rom_layout.h"

using RomStatus = std::uint32_t;

// ---------------------------------------------------------------------------------------------
// Status codes. 0 is success; the first failure ends an operation and nothing is rolled back.
// ---------------------------------------------------------------------------------------------
namespace rom_status {
inline constexpr RomStatus kOk = 0;
inline constexpr RomStatus kNoMemory = 1;
inline constexpr RomStatus kFileOpen = 4;        // cannot open / empty file; cannot create file
inline constexpr RomStatus kFileShortWrite = 5;  // fewer bytes written than asked
inline constexpr RomStatus kFileExists = 6;      // the file to write exists and may not be replaced
inline constexpr RomStatus kFileRead = 7;        // file not read whole

inline constexpr RomStatus kBadRomSize = 0x100000;          // not a multiple of 32 KiB
inline constexpr RomStatus kNoCurrentImage = 0x100001;
inline constexpr RomStatus kNotParsed = 0x100002;
inline constexpr RomStatus kNoSignature = 0x100003;
inline constexpr RomStatus kNoRecordModule = 0x100004;      // build-record module unreadable
inline constexpr RomStatus kPathTooLong = 0x100006;
// Parse of damaged input: a reference that leaves the ROM or loops.
inline constexpr RomStatus kOutsideRom = 0x100007;           // link, block, listed module, body or area outside romData
inline constexpr RomStatus kChainCycle = 0x100008;           // main chain returns to a module it passed
inline constexpr RomStatus kListedModuleMissing = 0x100009;  // tag-0x40 chain position names no module
inline constexpr RomStatus kRomTooLarge = 0x10000A;          // file larger than kRomMaxFileSize
// The first signature text the slot scan finds lies inside a module body: at parse (the image
// cannot be written back with that slot first), or in a rebuilt image (a body placed below the
// new slot would be found instead of it).
inline constexpr RomStatus kSignatureInBody = 0x10000B;
inline constexpr RomStatus kNoBootBlockCopy = 0x100103;
inline constexpr RomStatus kBootBlockSizeAlign = 0x100105;
inline constexpr RomStatus kPadBelowBootAlign = 0x100106;
inline constexpr RomStatus kNoRom = 0x100107;
inline constexpr RomStatus kRomFull = 0x100109;             // shortfall in overflowBytes
inline constexpr RomStatus kNcbAreaOutside = 0x100110;     // NCB area not inside the boot block copy
inline constexpr RomStatus kEbbTooSmall = 0x100111;        // extended boot block smaller than its header
inline constexpr RomStatus kBootBlockCopyTooLarge = 0x100200;
inline constexpr RomStatus kModuleTableFull = 0x100400;
inline constexpr RomStatus kAliasRunOutside = 0x100401;
inline constexpr RomStatus kRequestNoBody = 0x100402;
inline constexpr RomStatus kAddressBelowBias = 0x100403;
inline constexpr RomStatus kAlignedCountRange = 0x100404;
inline constexpr RomStatus kFixedModuleConflict = 0x100405;
inline constexpr RomStatus kModuleTableEmpty = 0x100406;
inline constexpr RomStatus kModuleIndexRange = 0x100407;
inline constexpr RomStatus kInsertNonFinalPart = 0x100408;
inline constexpr RomStatus kPartRunBroken = 0x100409;       // parts without a final part, or pieces above its total
inline constexpr RomStatus kAreaListFull = 0x100500;
// Kept for its readers: the rebuild's free-region list is sized by the image's fixed items and
// no longer fills.
inline constexpr RomStatus kFreeRegionsFull = 0x100501;
inline constexpr RomStatus kRegionInverted = 0x100502;
inline constexpr RomStatus kBlockListFull = 0x100600;
inline constexpr RomStatus kBlockTooManyModules = 0x100601;
inline constexpr RomStatus kBlockEmptyName = 0x100602;
inline constexpr RomStatus kBlockOverflow = 0x100603;       // excess in overflowBytes
inline constexpr RomStatus kBlockListEmpty = 0x100604;
inline constexpr RomStatus kBlockIndexRange = 0x100605;
inline constexpr RomStatus kBlockHeaderCount = 0x100606;
inline constexpr RomStatus kBlockNameTooLong = 0x100607;
inline constexpr RomStatus kUnknownRecordTag = 0x100700;
// 0x1007tt: the build record with tag tt fails its layout check.
constexpr RomStatus RecordLayout(std::uint8_t tag) { return 0x100700u | tag; }
inline constexpr RomStatus kNoBuildRecords = 0x1007FF;
inline constexpr RomStatus kLogoModuleMissing = 0x900001;
inline constexpr RomStatus kLogoIndexRange = 0x900002;
}  // namespace rom_status

// Capacities.
inline constexpr std::size_t kRomMaxModules = 1280;
// Every data area and every NCB or BBFS block of a ROM is an entry of its tag-0x50 build record,
// which holds at most 64 entries; the rebuild writes them all back as one such record (and
// refuses an image with more). The extended boot block, which the tag-0x30 record describes,
// comes on top. So no ROM the format can carry needs more than 64 areas or 65 boot blocks; a
// parse that meets more (a further tag-0x50 record) stops with kAreaListFull or kBlockListFull
// before it adds the entry. The block indices, one byte in the tag-0x41 record and in the block
// functions, stay in range with it.
inline constexpr std::size_t kRomMaxAreas = rom_layout::kBlockListRecord.maxCount;
inline constexpr std::size_t kRomMaxBootBlocks = rom_layout::kBlockListRecord.maxCount + 1u;
inline constexpr std::size_t kRomPathChars = 512;      // longest path accepted
inline constexpr std::size_t kRomBlockNameChars = 64;  // longest block name accepted
inline constexpr std::uint32_t kRomBodySlack = 4096;   // extra 0xFF bytes behind library bodies
// The largest ZOQBIOS 8 image the library opens is 16 MiB; a file holding one image twice is
// read as that image, so the largest doubled file is 2 x 8 MiB. Larger files are refused before
// they are read.
inline constexpr std::uint32_t kRomMaxFileSize = 16u << 20;
// No module body expands beyond 16 MiB. The firmware expands a module into memory it can
// address while it runs from the ROM, and a body it could hold there is never larger than the
// largest ROM it comes in. An expanded size beyond this marks the stream header damaged, and
// nothing is allocated for it.
inline constexpr std::uint32_t kRomMaxExpandedSize = 16u << 20;

// Copy of a 20-byte ModuleHeader (field layout in rom_layout.h).
struct ModuleHeaderFields {
    std::uint32_t size = 0;
    std::uint32_t checksum = 0;
    std::uint32_t link = 0;
    std::uint16_t size16 = 0;
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
    std::uint16_t idA = 0;
    std::uint16_t idB = 0;
};

struct ModuleRecord {
    char sourcePath[kRomPathChars + 1];
    // The body, plus any slack bytes of 0xFF behind it; empty for aliases.
    std::vector<std::uint8_t> data;
    std::uint8_t placed;
    std::uint8_t compressRequest;
    std::uint32_t rawSize;
    std::uint8_t placementGroup;
    std::uint8_t partState;  // 0 whole, 1 non-final part, 2 final part (joined body)
    std::uint8_t isCompressed;
    std::uint8_t aliasCount;
    std::uint8_t isAlias;
    std::uint16_t aliasTargetIdA;
    std::uint16_t aliasTargetIdB;
    char blockName[kRomBlockNameChars + 1];
    std::uint8_t listIndex;
    std::uint8_t alignment;
    std::uint32_t fixedAddress;  // 0 floats; 0xFFFFFFFF listed without address
    std::uint32_t space;
    std::uint32_t unpackedSize;
    std::uint32_t streamSize;
    std::uint32_t romOffset;     // file offset of the link field in the source ROM
    ModuleHeaderFields header;
    // The rebuild writes header.checksum as it was stored instead of a fresh one: a module whose
    // checksum failed in a damaged ROM keeps that evidence when it is rebuilt unchanged.
    std::uint8_t keepChecksum;
};

struct BootBlockRecord {
    char name[kRomBlockNameChars + 1];
    std::uint8_t kind;  // 1 extended boot block, 2 "BBFS", 0 NCB
    std::uint8_t moduleCount;
    std::uint32_t offset;
    std::uint32_t size;
    std::uint8_t fillValue;
    std::uint8_t blockHeader[24];
};

struct AreaRecord {
    std::vector<std::uint8_t> data;  // the bytes, or empty when one u32 repeats throughout
    std::uint32_t offset;
    std::uint32_t size;
    std::uint8_t fillValue;
};

struct RomImage;
// Releases `image` and everything it owns (null: nothing).
void RomRelease(RomImage* image);
// An image owned by its holder, released when the holder goes.
struct RomImageRelease {
    void operator()(RomImage* image) const { RomRelease(image); }
};
using RomImageHandle = std::unique_ptr<RomImage, RomImageRelease>;
RomStatus RomCopyImage(const RomImage& image, RomImageHandle* out);

// Made by RomCreate (every field zero but the defaults it sets), copied by RomCopyImage.
struct RomImage {
    RomImage() = default;
    RomImage& operator=(const RomImage&) = delete;
    // A moved image keeps its bytes, and its signature with them.
    RomImage(RomImage&&) noexcept = default;
    RomImage& operator=(RomImage&&) noexcept = default;

    std::uint8_t parsed;
    std::uint32_t options;  // bit 0: stamp build date and time during a rebuild
    std::vector<std::uint8_t> recordArea;
    char path[kRomPathChars + 1];
    std::vector<std::uint8_t> romData;  // empty once a parse for trials has let go of them
    std::uint8_t* signature;  // signature text inside romData (slot + 10)
    std::uint32_t bootRegionSize;
    std::uint32_t bootBlockSize;
    std::uint32_t ebbSize;
    std::uint32_t padBelowBoot;
    std::uint32_t romSize;
    std::uint32_t addressBias;
    std::uint8_t flatLinks;
    std::uint8_t savedItem[8];
    std::vector<std::uint8_t> bootBlockCopy;
    std::uint32_t savedItemOffset;
    std::uint32_t bootChecksumOffset;
    std::uint32_t bcdDateOffset;
    std::uint32_t bcdTimeOffset;
    std::uint8_t ncbAreaState;  // 0 none, 1 declared, 2 declared and named "ZOQNCBLK"
    std::uint32_t ncbAreaOffset;
    std::uint32_t ncbAreaSize;
    std::uint8_t layoutMode;
    std::uint8_t flatBelow1M;
    std::uint8_t extendedLayout;
    std::uint8_t fixedModuleCount;
    std::uint8_t alignedModuleCount;
    std::uint8_t alignedBlockModuleCount;
    // The module table: moduleCount entries (at most kRomMaxModules), changed only through the
    // table functions (RomAppendRecord, RomInsertModule, RomDeleteModule and those built on them).
    std::uint16_t moduleCount;
    std::vector<ModuleRecord> modules;
    // The fixed data areas (at most kRomMaxAreas), in the order of their build-record entries.
    std::vector<AreaRecord> areas;
    std::size_t areaCount() const { return areas.size(); }
    // The boot-block list (at most kRomMaxBootBlocks), changed through RomInsertBootBlock,
    // RomDeleteBootBlock and those built on them.
    std::vector<BootBlockRecord> bootBlocks;
    std::size_t bootBlockCount() const { return bootBlocks.size(); }
    char versionText[4];  // no terminator

    // The shortfall or excess of the last rebuild that ran out of room.
    std::uint32_t overflowBytes;

    std::uint8_t signatureSlot[32];
    std::uint8_t fillByte;
    // Sums of a damaged ROM the rebuild writes as they were stored (kKeep... bits), so the damage
    // stays visible to a check of the rebuilt ROM.
    std::uint8_t keepSums;

private:
    // Field by field; the copy's signature still points into this image's bytes until
    // RomCopyImage points it into the copy's own.
    RomImage(const RomImage&) = default;
    friend RomStatus RomCopyImage(const RomImage& image, RomImageHandle* out);
};
inline constexpr std::uint8_t kKeepSlotSum = 1;  // the signature slot's checksum
inline constexpr std::uint8_t kKeepBootSum = 2;  // the boot block's checksum

// The ROM rebuild: writes the current RomImage, whose module table may have been edited, back
// into a complete ROM of the same size. RomRebuild compresses the modules that ask for it and then
// runs one of two fixed step tables (simple layout, extended layout); the steps share one
// RebuildContext (placeOffset, the free regions, lastLink, placeCounter) and their order is part
// of the design.
//
// Every step takes the rebuild's context, works on its image and returns a RomStatus
// (0 = go on).
// Every write into the new image is bounded by romSize: a step that would write outside it fails
// with rom_status::kOutsideRom.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/clock.h"

#include "romlib/rom_image.h"
#include "romlib/romlib.h"

// One gap of the module area during a rebuild; start and end are addresses (offset + bias).
struct FreeRegion {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t size;
    std::uint8_t ncbArea;
};

// The working state one rebuild's steps share; it lives only as long as the rebuild.
struct RebuildContext {
    // The image being rebuilt (RomRebuild sets it).
    RomImage* image = nullptr;
    // The new image, romSize bytes: the driver hands it to the image, as its romData, when
    // every step succeeded.
    std::vector<std::uint8_t> romData;
    std::uint32_t romSize = 0;
    // The free regions of the module area, one at most above each fixed item (fixed module,
    // area, NCB block, the ROM's bottom) and the NCB area's, and their indices, smallest region
    // first; kept by RebuildFreeRegions, RebuildNcbMarker and RebuildSortRegions.
    std::vector<FreeRegion> freeRegions;
    std::vector<std::uint16_t> freeRegionOrder;
    std::size_t freeRegionCount() const { return freeRegions.size(); }
    std::uint32_t placeOffset = 0;       // where the next module goes (file offset)
    std::uint8_t* rebuildSignature = nullptr;  // signature text of the new slot
    std::uint8_t* lastLink = nullptr;    // link field the next main-chain entry is written to
    std::uint8_t placeCounter = 0;       // main-chain entries written so far
    // The date and time the stamp gets; the local clock when none. Kept by RomRebuild.
    std::optional<platform::LocalDateTime> stamp;
    // A block for the new image that a caller running many rebuilds hands back for the next one
    // (kept by RomRebuild, which takes it, and gives it back here when the rebuild fails), so
    // that each rebuild does not start on fresh memory.
    std::vector<std::uint8_t> spare;
    // A module (by table index) whose body is header.size bytes of 0xFF that its record does not
    // hold: the rebuild writes the bytes itself, with no buffer for them (a free-space trial's
    // body, as long as the ROM). Kept by RomRebuild. Never a body the rebuild patches (a
    // descriptor table's).
    std::optional<std::uint16_t> blankBody;
};


// ---- Driver ---------------------------------------------------------------------------------
// Rebuilds `image` in place: on success its romData is the new ROM; on failure it stays as it
// was (its module bodies may have been compressed).
RomStatus RomRebuild(RomImage& image);
// The same, with the steps' working state left in `context` for the caller to inspect (its
// stamp is used).
RomStatus RomRebuild(RomImage& image, RebuildContext& context);
// Compresses every module with a compressRequest whose body is not yet an LZH stream. A body the
// encoder cannot shrink (and a request-2 body whose stream would be larger) stays stored, with
// header flag 0x80 set and isCompressed 0. Returns 0, or 1 when memory runs out.
RomStatus RebuildCompressModules(RomImage& image);

// ---- Boot region and fixed blocks -------------------------------------------------------------
RomStatus RebuildBootBlock(RebuildContext& context);
RomStatus RebuildExtendedBootBlock(RebuildContext& context);
RomStatus RebuildPadBelowBoot(RebuildContext& context);
RomStatus RebuildNcbMarker(RebuildContext& context);
RomStatus RebuildFixedBlocks(RebuildContext& context);
// Lays out the modules of boot-block record `block` inside the block whose header lies at file
// offset `blockStart` of the new image.
RomStatus RebuildPackBlock(RebuildContext& context, std::uint8_t block, std::uint32_t blockStart);
// Header and block checksums of the block whose header lies at file offset `blockStart`,
// covering `blockSize` bytes.
RomStatus RebuildBlockChecksums(RebuildContext& context, std::uint32_t blockStart, std::uint32_t blockSize);

// ---- Free regions and signature slot ----------------------------------------------------------
RomStatus RebuildFreeRegions(RebuildContext& context);
void RebuildSortRegions(RebuildContext& context);
// Takes up to `wanted` bytes from the bottom of the first region (index order) holding at least
// `minimum`; sets placeOffset to the start of the space taken. Returns the bytes taken, 0 when
// no region is large enough.
std::uint32_t RebuildTakeRegion(RebuildContext& context, std::uint32_t minimum, std::uint32_t wanted);
RomStatus RebuildSignatureSlot(RebuildContext& context);

// ---- Module placement and main chain ----------------------------------------------------------
// Enters the link field at file offset `linkOffset` of the new image into the main chain.
RomStatus RebuildLinkModule(RebuildContext& context, std::uint32_t linkOffset);
// Writes module `index` (header, body, chain link, alias headers) at placeOffset.
RomStatus RebuildWriteModule(RebuildContext& context, std::uint16_t index);
// Writes the alias headers of module `index` below its header, whose link field lies at file
// offset `linkOffset`, and enters them into the main chain.
RomStatus RebuildWriteAliases(RebuildContext& context, std::uint16_t index, std::uint32_t linkOffset);
// Patches the descriptor table of a stored type-0x15 body that will lie at file offset
// `bodyOffset`; `size` is the body size. kOutsideRom when the table lies outside the body.
RomStatus RebuildPatchDescriptors(const RomImage& image, std::span<std::uint8_t> body,
                                  std::uint32_t bodyOffset, std::uint32_t size);
// `offset` raised by the least amount for which offset + 20 is a multiple of `alignment`.
std::uint32_t RebuildAlignBody(std::uint8_t alignment, std::uint32_t offset);
RomStatus RebuildPackModules(RebuildContext& context);
RomStatus RebuildPlaceFixedModules(RebuildContext& context);
// Index of the unplaced floating module of `group` with the largest space; 0xFFFF when none.
std::uint16_t RebuildNextByGroup(const RomImage& image, std::uint8_t group);
// 0 when module `index` was placed into the smallest free region that holds it, 1 when not.
std::uint8_t RebuildBestFit(RebuildContext& context, std::uint16_t index);
RomStatus RebuildPlaceGroupModules(RebuildContext& context, std::uint8_t group);
std::uint16_t RebuildNextUnplaced(RomImage& image);
RomStatus RebuildSplitModules(RebuildContext& context);

// ---- Build records and checksums --------------------------------------------------------------
RomStatus RebuildBuildRecords(RebuildContext& context);
RomStatus RebuildModuleChecksums(RebuildContext& context);
RomStatus RebuildBootChecksum(RebuildContext& context);
RomStatus RebuildSignatureChecksum(RebuildContext& context);

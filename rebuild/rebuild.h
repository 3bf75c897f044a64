// The ROM rebuild: writes the current RomImage, whose module table may have been edited, back
// into a complete ROM of the same size. RomRebuild compresses the modules that ask for it and then
// runs one of two fixed step tables (simple layout, extended layout); the steps share the
// rebuild's working fields in RomImage (placeOffset, the free regions, lastLink, placeCounter)
// and their order is part of the design.
//
// Every step takes no argument, works on the current image and returns a RomStatus (0 = go on).
// Every write into the new image is bounded by romSize: a step that would write outside it fails
// with rom_status::kOutsideRom.
#pragma once

#include <cstdint>
#include <span>

#include "romlib/rom_image.h"

// ---- Driver ---------------------------------------------------------------------------------
RomStatus RomRebuild();
// Compresses every module with a compressRequest whose body is not yet an LZH stream. A body the
// encoder cannot shrink (and a request-2 body whose stream would be larger) stays stored, with
// header flag 0x80 set and isCompressed 0. Returns 0, or 1 when memory runs out.
RomStatus RebuildCompressModules();

// ---- Boot region and fixed blocks -------------------------------------------------------------
RomStatus RebuildBootBlock();
RomStatus RebuildExtendedBootBlock();
RomStatus RebuildPadBelowBoot();
RomStatus RebuildNcbMarker();
RomStatus RebuildFixedBlocks();
// Lays out the modules of boot-block record `block` inside the block whose header lies at file
// offset `blockStart` of the new image.
RomStatus RebuildPackBlock(std::uint8_t block, std::uint32_t blockStart);
// Header and block checksums of the block whose header lies at file offset `blockStart`,
// covering `blockSize` bytes.
RomStatus RebuildBlockChecksums(std::uint32_t blockStart, std::uint32_t blockSize);

// ---- Free regions and signature slot ----------------------------------------------------------
RomStatus RebuildFreeRegions();
void RebuildSortRegions();
// Takes up to `wanted` bytes from the bottom of the first region (index order) holding at least
// `minimum`; sets placeOffset to the start of the space taken. Returns the bytes taken, 0 when
// no region is large enough.
std::uint32_t RebuildTakeRegion(std::uint32_t minimum, std::uint32_t wanted);
RomStatus RebuildSignatureSlot();

// ---- Module placement and main chain ----------------------------------------------------------
// Enters the link field at file offset `linkOffset` of the new image into the main chain.
RomStatus RebuildLinkModule(std::uint32_t linkOffset);
// Writes module `index` (header, body, chain link, alias headers) at placeOffset.
RomStatus RebuildWriteModule(std::uint16_t index);
// Writes the alias headers of module `index` below its header, whose link field lies at file
// offset `linkOffset`, and enters them into the main chain.
RomStatus RebuildWriteAliases(std::uint16_t index, std::uint32_t linkOffset);
// Patches the descriptor table of a stored type-0x15 body that will lie at file offset
// `bodyOffset`; `size` is the body size. kOutsideRom when the table lies outside the body.
RomStatus RebuildPatchDescriptors(std::span<std::uint8_t> body, std::uint32_t bodyOffset,
                                  std::uint32_t size);
// `offset` raised by the least amount for which offset + 20 is a multiple of `alignment`.
std::uint32_t RebuildAlignBody(std::uint8_t alignment, std::uint32_t offset);
RomStatus RebuildPackModules();
RomStatus RebuildPlaceFixedModules();
// Index of the unplaced floating module of `group` with the largest space; 0xFFFF when none.
std::uint16_t RebuildNextByGroup(std::uint8_t group);
// 0 when module `index` was placed into the smallest free region that holds it, 1 when not.
std::uint8_t RebuildBestFit(std::uint16_t index);
RomStatus RebuildPlaceGroupModules(std::uint8_t group);
std::uint16_t RebuildNextUnplaced();
RomStatus RebuildSplitModules();

// ---- Build records and checksums --------------------------------------------------------------
RomStatus RebuildBuildRecords();
RomStatus RebuildModuleChecksums();
RomStatus RebuildBootChecksum();
RomStatus RebuildSignatureChecksum();

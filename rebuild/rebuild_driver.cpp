// The rebuild driver: the new image, the compress pass and the two step tables.
#include <cstring>
#include <new>

#include "lzh/lzh.h"
#include "lzh/lzh_format.h"
#include "rebuild/rebuild.h"
#include "rebuild/rebuild_image.h"

namespace {

using namespace rebuild_detail;

using Step = RomStatus (*)(RebuildContext&);

RomStatus PlaceGroup1(RebuildContext& context) { return RebuildPlaceGroupModules(context, 1); }
RomStatus PlaceGroup0(RebuildContext& context) { return RebuildPlaceGroupModules(context, 0); }

// Simple layout: all floating modules packed in one run below the signature slot.
constexpr Step kSimpleSteps[] = {
    RebuildBootBlock,       RebuildExtendedBootBlock, RebuildPadBelowBoot,
    RebuildFreeRegions,     RebuildSignatureSlot,     RebuildPackModules,
    RebuildBuildRecords,    RebuildModuleChecksums,   RebuildSignatureChecksum,
    RebuildBootChecksum,
};

// Extended layout: fixed modules first, then best fit by group, then splitting; the data areas
// and NCB blocks are written last, after the boot block checksum.
constexpr Step kExtendedSteps[] = {
    RebuildBootBlock,        RebuildExtendedBootBlock, RebuildPadBelowBoot,
    RebuildFreeRegions,      RebuildNcbMarker,         RebuildSignatureSlot,
    RebuildPlaceFixedModules, PlaceGroup1,             PlaceGroup0,
    RebuildSplitModules,     RebuildBuildRecords,      RebuildModuleChecksums,
    RebuildSignatureChecksum, RebuildBootChecksum,     RebuildFixedBlocks,
};

// Compresses one record's body. The result replaces the body only when the stream is complete
// and, for request 2, not larger than the body; otherwise the body stays stored.
RomStatus CompressRecord(ModuleRecord& record) {
    const auto body = BodyOf(record);
    if (!body) return rom_status::kOutsideRom;
    const std::uint32_t size = record.header.size;
    if (size > 0xFFFFFFFFu - kRomBodySlack) return rom_status::kNoMemory;
    const std::uint32_t capacity = size + kRomBodySlack;
    std::vector<std::uint8_t> buffer(capacity, 0xFF);
    std::uint8_t* const out = buffer.data();

    const std::uint32_t total = lzh::LzhCompress(buffer, *body);
    const bool complete = total <= size + lzh::kHeaderSize;
    const bool keep = !complete || (record.compressRequest == 2 && total > size);
    std::uint32_t stored = total;
    if (keep) {
        // The body stays as it is; it moves into the new buffer so the rounded size below is
        // backed by 0xFF bytes whatever the old buffer's slack.
        if (size != 0) std::memcpy(out, body->data(), size);
        stored = size;
    }
    const std::uint32_t rounded = RomRoundUp4(stored);
    std::memset(out + stored, 0xFF, capacity - stored);

    record.data = std::move(buffer);
    record.header.size = rounded;
    record.header.size16 = RomSize16(rounded);
    if (keep) {
        record.isCompressed = 0;
        record.header.flags = static_cast<std::uint8_t>(record.header.flags | rom_layout::kFlagStored);
        record.streamSize = 0;
        record.unpackedSize = rounded;
    } else {
        record.isCompressed = 1;
        record.header.flags =
            static_cast<std::uint8_t>(record.header.flags & ~rom_layout::kFlagStored);
        record.streamSize = total;
        record.unpackedSize = size;
    }
    return rom_status::kOk;
}

}  // namespace

RomStatus RebuildCompressModules(RomImage& image) {
    for (std::uint16_t i = 0; i < image.moduleCount && i < kRomMaxModules; ++i) {
        ModuleRecord& record = image.modules[i];
        if (record.isCompressed != 0 || record.compressRequest == 0 || record.isAlias != 0)
            continue;
        const RomStatus status = CompressRecord(record);
        if (status != rom_status::kOk) return status;
    }
    return rom_status::kOk;
}

namespace {

// Everything the rebuild does once the new image (context.romData) is a fresh buffer.
RomStatus RunSteps(RomImage* image, RebuildContext& context) {
    context.placeOffset = image->romSize;
    context.placeCounter = 0;
    if (image->layoutMode != 0 && image->flatBelow1M != 0) {
        image->flatLinks = 1;
        image->addressBias = 0;
    }

    RomStatus status = RebuildCompressModules(*image);
    if (status != rom_status::kOk) return status;

    RomCountAliases(*image);
    RomCountBlockModules(*image);
    RomComputeSpaces(*image);
    RomUpdateLayoutFlag(*image);

    const std::span<const Step> steps =
        image->extendedLayout != 0 ? std::span<const Step>(kExtendedSteps)
                                   : std::span<const Step>(kSimpleSteps);
    for (const Step step : steps) {
        status = step(context);
        if (status != rom_status::kOk) return status;
    }
    // The new image is found by its signature: a body placed below the slot that carries the
    // signature text where the scan looks would be taken for the slot.
    if (RomFindSignature({context.romData.data(), context.romSize}) != context.rebuildSignature)
        return rom_status::kSignatureInBody;
    return rom_status::kOk;
}

}  // namespace

RomStatus RomRebuild(RomImage& image) {
    RebuildContext context;
    return RomRebuild(image, context);
}

RomStatus RomRebuild(RomImage& target, RebuildContext& context) {
    RomImage* image = &target;
    if (image->parsed == 0) return rom_status::kNotParsed;
    if (image->romSize == 0) return rom_status::kNoRom;

    const std::optional<platform::LocalDateTime> stamp = context.stamp;
    const std::optional<std::uint16_t> blankBody = context.blankBody;
    std::vector<std::uint8_t> block = std::move(context.spare);
    context = RebuildContext{};
    context.stamp = stamp;
    context.blankBody = blankBody;
    context.image = image;
    // The steps write into a buffer of their own (the spare block when one was handed in). It
    // replaces the ROM bytes only when every step succeeded: a failed rebuild leaves romData and
    // signature as they were.
    RomStatus status = rom_status::kOk;
    try {
        block.assign(image->romSize, image->fillByte);
        context.romData = std::move(block);
        context.romSize = image->romSize;
        status = RunSteps(image, context);
    } catch (const std::bad_alloc&) {
        status = rom_status::kNoMemory;
    }
    if (status != rom_status::kOk) {
        context.spare = std::move(context.romData);
        context.romData = {};
        context.rebuildSignature = nullptr;
        context.lastLink = nullptr;
        return status;
    }
    image->romData = std::move(context.romData);
    image->signature = context.rebuildSignature;
    return rom_status::kOk;
}

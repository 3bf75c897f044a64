// Rebuild steps with a fixed place: the boot block at the top of the ROM with its saved item,
// build stamp and checksum placeholder, the extended boot block, the padding below the boot
// region, the NCB marker, and (last in the extended layout) the data areas and NCB/BBFS blocks
// with the chains of modules inside them.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/clock.h"
#include "rebuild/rebuild.h"
#include "rebuild/rebuild_image.h"

namespace {

using namespace rebuild_detail;
using namespace rom_layout;

constexpr char kNcbMarkerText[] = "$BBM";
constexpr std::uint16_t kNcbMarkerValue = 0x709A;
// Bytes 0 and 1 are not written by the marker step, the text takes bytes 2 to 5 and the value
// bytes 6 and 7.
constexpr std::uint32_t kNcbMarkerSize = 8;

RomStatus WriteStamp(RebuildContext& context, RomImage& image) {
    const platform::LocalDateTime now = context.stamp ? *context.stamp : platform::LocalNow();
    char text[48];
    std::uint8_t bcd[4];

    std::snprintf(text, sizeof text, "%04d%02d%02d", now.year, now.month, now.day);
    RomPackBcd(std::string_view(text, 8), bcd);
    const auto date = TopOffset(image, image.bcdDateOffset, 4);
    if (!date) return rom_status::kOutsideRom;
    PutBytes(context, *date, bcd, 4);

    std::snprintf(text, sizeof text, "%02d%02d%02d", now.hour, now.minute, now.second);
    RomPackBcd(std::string_view(text, 6), std::span<std::uint8_t>(bcd, 3));
    const auto time = TopOffset(image, image.bcdTimeOffset, 3);
    if (!time) return rom_status::kOutsideRom;
    PutBytes(context, *time, bcd, 3);

    std::snprintf(text, sizeof text, "%02d/%02d/%02d", now.month, now.day, now.year % 100);
    const auto stamp = TopOffset(image, kStampTextOffset, kStampTextLength);
    if (!stamp) return rom_status::kOutsideRom;
    PutBytes(context, *stamp, reinterpret_cast<const std::uint8_t*>(text), kStampTextLength);
    return rom_status::kOk;
}

// Finds the NCB area again in the new boot block: its offset is the 16-bit value at the boot
// block's first non-zero byte, its size the run of zero bytes the parse left there.
RomStatus FindNcbArea(const RebuildContext& context, RomImage& image) {
    if (image.bootBlockCount() != 0 && image.bootBlocks[0].kind == kBlockKindBbfs) RomDeleteBootBlock(image, 0);

    const std::uint32_t bootStart = image.romSize - image.bootBlockSize;
    const std::vector<std::uint8_t>& copy = image.bootBlockCopy;
    std::size_t first = 0;
    while (first < copy.size() && copy[first] == 0) ++first;
    if (first + 2 > copy.size()) return rom_status::kNcbAreaOutside;

    const std::uint32_t areaOffset = RomRoundUp4(qm::LoadLe16(copy.data() + first));
    const auto area = TopOffset(image, areaOffset, 1);
    if (!area || *area < bootStart) return rom_status::kNcbAreaOutside;
    std::uint32_t zeros = 0;
    while (*area + zeros < image.romSize && context.romData[*area + zeros] == 0) ++zeros;
    image.ncbAreaOffset = areaOffset;
    image.ncbAreaSize = zeros;
    if (image.ncbAreaState != 2) return rom_status::kOk;

    // A named area holds the BBFS block, on a 16-byte boundary. The block keeps to the zero
    // run: the bytes the rounding skips leave its size, so it never covers boot block code.
    const std::uint32_t aligned = RomRoundUp16(areaOffset);
    const std::uint32_t skipped = aligned - areaOffset;
    image.ncbAreaOffset = aligned;
    image.ncbAreaSize = zeros > skipped ? zeros - skipped : 0;

    BlockRequest request{};
    std::memcpy(request.name, kBbfsBlockName, sizeof kBbfsBlockName);
    request.address = aligned + image.addressBias + image.romSize - kTopSize;
    request.size = image.ncbAreaSize;
    request.fillValue = 0xFF;
    RomStatus status = RomAddBootBlock(image, request);
    if (status != rom_status::kOk) return status;
    // To the front of the list; it leaves the end first, so that a full list has room for it.
    const BootBlockRecord added = image.bootBlocks.back();
    status = RomDeleteBootBlock(image, static_cast<std::uint8_t>(image.bootBlockCount() - 1));
    if (status != rom_status::kOk) return status;
    status = RomInsertBootBlock(image, 0, added);
    if (status != rom_status::kOk) return status;
    RomCountBlockModules(image);
    return rom_status::kOk;
}

// Writes a block's header and its modules at blockStart, then its checksums; copies the
// completed header back into the record.
RomStatus WriteBlock(RebuildContext& context, RomImage& image, std::uint8_t index, std::uint32_t blockStart) {
    BootBlockRecord& record = image.bootBlocks[index];
    if (record.size < kBlockHeaderSize || !Fits(image, blockStart, record.size))
        return rom_status::kOutsideRom;
    PutBytes(context, blockStart, record.blockHeader, kBlockHeaderSize);
    if (record.moduleCount == 0) {
        Put32(context, blockStart + kBlockFirstModule, kEndOfChain);
    } else {
        const RomStatus status = RebuildPackBlock(context, index, blockStart);
        if (status != rom_status::kOk) return status;
    }
    const RomStatus status = RebuildBlockChecksums(context, blockStart, record.size);
    if (status != rom_status::kOk) return status;
    std::memcpy(record.blockHeader, context.romData.data() + blockStart, kBlockHeaderSize);
    return rom_status::kOk;
}

}  // namespace

RomStatus RebuildBootBlock(RebuildContext& context) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    if (image->bootBlockCopy.empty()) return rom_status::kNoBootBlockCopy;
    if (image->bootBlockSize % 16 != 0) return rom_status::kBootBlockSizeAlign;
    if (image->bootBlockCopy.size() > image->bootBlockSize) return rom_status::kBootBlockCopyTooLarge;
    if (image->bootBlockSize > context.placeOffset || image->bootBlockSize > image->romSize)
        return rom_status::kOutsideRom;

    context.placeOffset -= image->bootBlockSize;
    const auto copySize = static_cast<std::uint32_t>(image->bootBlockCopy.size());
    PutBytes(context, image->romSize - copySize, image->bootBlockCopy.data(), copySize);

    const auto saved = TopOffset(*image, image->savedItemOffset, sizeof image->savedItem);
    if (!saved) return rom_status::kOutsideRom;
    PutBytes(context, *saved, image->savedItem, sizeof image->savedItem);

    if ((image->options & 1u) != 0) {
        const RomStatus status = WriteStamp(context, *image);
        if (status != rom_status::kOk) return status;
    }

    // The checksum word must be a word of the boot block, or no value could make its sum zero.
    const auto checksum = TopOffset(*image, image->bootChecksumOffset, 4);
    const std::uint32_t bootStart = image->romSize - image->bootBlockSize;
    if (!checksum || *checksum < bootStart || (*checksum - bootStart) % 4 != 0)
        return rom_status::RecordLayout(0x20);
    Put32(context, *checksum, 0xFFFFFFFFu);

    if (image->ncbAreaState != 0) return FindNcbArea(context, *image);
    return rom_status::kOk;
}

RomStatus RebuildExtendedBootBlock(RebuildContext& context) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    if (image->ebbSize == 0) return rom_status::kOk;
    if (image->ebbSize > context.placeOffset) return rom_status::kOutsideRom;
    context.placeOffset -= image->ebbSize;

    for (std::size_t k = 0; k < image->bootBlockCount(); ++k) {
        if (image->bootBlocks[k].kind != kBlockKindEbb) continue;
        if (image->bootBlocks[k].size > image->ebbSize) return rom_status::kOutsideRom;
        return WriteBlock(context, *image, static_cast<std::uint8_t>(k), context.placeOffset);
    }
    return rom_status::kOk;
}

RomStatus RebuildPadBelowBoot(RebuildContext& context) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    if (image->padBelowBoot == 0) return rom_status::kOk;
    if (image->padBelowBoot % 16 != 0) return rom_status::kPadBelowBootAlign;
    if (image->padBelowBoot > context.placeOffset) return rom_status::kOutsideRom;
    context.placeOffset -= image->padBelowBoot;
    FillBytes(context, context.placeOffset, image->padBelowBoot, 0xFF);
    return rom_status::kOk;
}

RomStatus RebuildNcbMarker(RebuildContext& context) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    if (image->ncbAreaState != 1) return rom_status::kOk;
    const auto marker = TopOffset(*image, image->ncbAreaOffset, kNcbMarkerSize);
    if (!marker) return rom_status::kOutsideRom;
    PutBytes(context, *marker + 2, reinterpret_cast<const std::uint8_t*>(kNcbMarkerText), 4);
    Put16(context, *marker + 6, kNcbMarkerValue);
    image->ncbAreaOffset += kNcbMarkerSize;
    // An area smaller than its own marker would give a region whose start lies above its end.
    if (image->ncbAreaSize < kNcbMarkerSize) return rom_status::kRegionInverted;
    image->ncbAreaSize -= kNcbMarkerSize;

    const std::uint64_t start = std::uint64_t{image->ncbAreaOffset} + image->addressBias +
                                image->romSize - kTopSize;
    if (start + image->ncbAreaSize > 0xFFFFFFFFu) return rom_status::kRegionInverted;
    FreeRegion& region = context.freeRegions.emplace_back();
    region.start = static_cast<std::uint32_t>(start);
    region.end = region.start + image->ncbAreaSize;
    region.size = image->ncbAreaSize;
    region.ncbArea = 1;
    RebuildSortRegions(context);
    return rom_status::kOk;
}

RomStatus RebuildFixedBlocks(RebuildContext& context) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    for (const AreaRecord& area : image->areas) {
        const bool written = !area.data.empty()
                                 ? PutBytes(context, area.offset, area.data.data(), area.size)
                                 : FillBytes(context, area.offset, area.size, area.fillValue);
        if (!written) return rom_status::kOutsideRom;
    }
    for (std::size_t k = 0; k < image->bootBlockCount(); ++k) {
        const BootBlockRecord& block = image->bootBlocks[k];
        if (block.kind == kBlockKindEbb) continue;
        if (!FillBytes(context, block.offset, block.size, block.fillValue))
            return rom_status::kOutsideRom;
        const RomStatus status = WriteBlock(context, *image, static_cast<std::uint8_t>(k), block.offset);
        if (status != rom_status::kOk) return status;
    }
    return rom_status::kOk;
}

RomStatus RebuildBlockChecksums(RebuildContext& context, std::uint32_t blockStart, std::uint32_t blockSize) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    if (blockSize < kBlockHeaderSize || !Fits(*image, blockStart, blockSize))
        return rom_status::kOutsideRom;
    std::uint8_t* header = context.romData.data() + blockStart;
    qm::StoreLe16(header + kBlockHeaderChecksum, 0);
    qm::StoreLe32(header + kBlockChecksum, 0);
    qm::StoreLe32(header + kBlockChecksum,
                  RomChecksum32(std::span<const std::uint8_t>(header, blockSize)));
    qm::StoreLe16(header + kBlockHeaderChecksum,
                  RomChecksum16(std::span<const std::uint8_t>(header, kBlockHeaderSize)));
    return rom_status::kOk;
}

RomStatus RebuildPackBlock(RebuildContext& context, std::uint8_t block, std::uint32_t blockStart) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    if (block >= image->bootBlockCount()) return rom_status::kBlockIndexRange;
    BootBlockRecord& record = image->bootBlocks[block];
    const std::uint32_t blockSize = record.size;
    if (blockSize < kBlockHeaderSize || !Fits(*image, blockStart, blockSize))
        return rom_status::kOutsideRom;
    const qm::MutableByteSpan bytes(context.romData.data() + blockStart, blockSize);

    std::uint64_t offset = kBlockHeaderSize;
    std::uint32_t headers = 0;
    std::uint32_t fillLink = kBlockFirstModule;  // block-relative link field to fill next

    for (std::uint16_t i = 0; i < image->moduleCount && i < kRomMaxModules; ++i) {
        ModuleRecord& m = image->modules[i];
        if (m.placed != 0 || std::strncmp(m.blockName, record.name, sizeof m.blockName) != 0)
            continue;
        offset += 20ull * m.aliasCount;
        if (m.alignment != 0)
            offset = RebuildAlignBody(m.alignment, static_cast<std::uint32_t>(offset));
        const std::uint64_t end = offset + m.space - 20ull * m.aliasCount;
        if (end > blockSize) {
            image->overflowBytes = static_cast<std::uint32_t>(end - blockSize);
            return rom_status::kBlockOverflow;
        }
        // Only modules with an alignment carry a list position of their own (tag 0x41).
        if (m.alignment != 0 && image->alignedBlockModuleCount != 0 && m.listIndex != headers)
            return rom_status::kBlockHeaderCount;
        headers += m.aliasCount + 1u;

        const auto body = BodyToWrite(context, i, m);
        if (!body || offset + kHeaderSize + body->size > blockSize)
            return rom_status::kOutsideRom;
        const auto o = static_cast<std::uint32_t>(offset);
        StoreHeader(bytes.data() + o, m.header);
        CopyBody(*body, 0, bytes.data() + o + kHeaderSize, body->size);
        qm::StoreLe32(bytes.data() + fillLink, o + kHeaderLink);

        // The alias headers go below the module, outside the main chain; the block links them.
        const RomStatus status = WriteAliasHeaders(context, i, blockStart + o + kHeaderLink, false);
        if (status != rom_status::kOk) return status;

        // Relink inside the block: module, then its aliases from the highest to the lowest.
        std::uint32_t link = o + kHeaderLink;
        for (std::uint32_t a = 0; a < m.aliasCount; ++a) {
            qm::StoreLe32(bytes.data() + link, link - kHeaderSize);
            link -= kHeaderSize;
        }
        qm::StoreLe32(bytes.data() + link, kEndOfChain);
        fillLink = link;

        m.placed = 1;
        offset = end;
    }
    if (headers != record.moduleCount) return rom_status::kBlockHeaderCount;

    // Module checksums along the block's own chain.
    RomChainWalk walk = RomChainWalk::InBlock(NewImage(context), blockStart, blockSize);
    while (const auto link = walk.Next()) {
        const std::uint32_t at = *link - kHeaderLink - blockStart;
        std::uint8_t* header = bytes.data() + at;
        const bool alias = (header[kHeaderFlags] & kFlagAlias) != 0;
        const std::uint64_t covered = alias ? kHeaderSize : std::uint64_t{kHeaderSize} + qm::LoadLe32(header);
        if (!qm::InBounds(blockSize, at, covered)) return rom_status::kOutsideRom;
        qm::StoreLe32(header + kHeaderChecksum, 0);
        qm::StoreLe32(header + kHeaderChecksum,
                      RomChecksum32(std::span<const std::uint8_t>(header, covered)));
    }
    return walk.End() == RomChainEnd::kEnd ? rom_status::kOk : rom_status::kOutsideRom;
}

// Placement of the main-chain modules: the chain links in both forms, writing a module with its
// alias headers, the packed run of the simple layout, and fixed placement, best fit and splitting
// in the extended layout.
#include <algorithm>
#include <cstring>

#include "rebuild/rebuild.h"
#include "rebuild/rebuild_image.h"

namespace {

using namespace rebuild_detail;
using namespace rom_layout;

constexpr std::uint8_t kAccessCode = 0x9B;
constexpr std::uint8_t kAccessData = 0x93;
constexpr std::uint32_t kMinimumPiece = 16;  // body bytes a part must at least carry

bool IsModuleRecord(const ModuleRecord& m) { return m.isAlias == 0; }

// True when module m's bytes (alias headers, header, body), laid out with the body start at
// headerOffset + 20, stay inside [base, base + m.space).
bool StaysInSpace(const ModuleRecord& m, std::uint64_t base, std::uint64_t headerOffset) {
    // The subtraction may wrap when the alias headers would start below offset 0; the first test
    // in the return catches that case, so the wrapped value never decides the result.
    const std::uint64_t low = headerOffset - 20ull * m.aliasCount;
    return headerOffset >= 20ull * m.aliasCount && low >= base &&
           headerOffset + kHeaderSize + m.header.size <= base + m.space;
}

// The alias headers a floating module carries below its own header (RebuildWriteModule puts
// them there); its alignment applies to the body above them.
std::uint32_t AliasBytesBelow(const ModuleRecord& m) {
    // A floating module is placed by the start of its whole run, alias headers included, so its
    // own header sits this much higher. With a fixed address the header's place is given and the
    // alias headers go below it, hence 0.
    return !IsFixedAddress(m.fixedAddress) && m.header.type == kTypeAliasTarget && m.isAlias == 0
               ? 20u * m.aliasCount
               : 0u;
}

std::uint32_t LargestRegion(const RebuildContext& context) {
    std::uint32_t largest = 0;
    for (const FreeRegion& region : context.freeRegions) largest = std::max(largest, region.size);
    return largest;
}

// Writes the header fields a part carries; its link field (set by the chain) stays.
void StorePartHeader(std::uint8_t* header, const ModuleHeaderFields& module, std::uint32_t piece) {
    // Call this after RebuildLinkModule: the link field already holds the end mark and must
    // survive. The size is that of the piece alone, and size16 is set to 0xFFFF in place of the
    // module's own value.
    qm::StoreLe32(header + kHeaderSizeField, piece);
    qm::StoreLe16(header + kHeaderSize16, 0xFFFF);
    header[kHeaderType] = module.type;
    header[kHeaderFlags] = static_cast<std::uint8_t>(module.flags | kFlagPart);
    qm::StoreLe16(header + kHeaderIdA, module.idA);
    qm::StoreLe16(header + kHeaderIdB, module.idB);
}

// Lays module i out in pieces over as many free regions as it takes.
RomStatus SplitModule(RebuildContext& context, RomImage& image, std::uint16_t i) {
    ModuleRecord& m = image.modules[i];
    // A split body cannot keep an alignment: refuse rather than break the requirement.
    if (m.alignment != 0) {
        image.overflowBytes = m.space > LargestRegion(context) ? m.space - LargestRegion(context) : 1;
        return rom_status::kRomFull;
    }
    const auto body = BodyToWrite(context, i, m);
    if (!body) return rom_status::kOutsideRom;
    if (context.rebuildSignature == nullptr) return rom_status::kOutsideRom;
    const auto slot = OffsetOf(context, context.rebuildSignature - kSlotSignature, kSlotSize);
    if (!slot) return rom_status::kOutsideRom;
    context.romData[*slot + kSlotFlags] |= kSlotFlagSplitModule;

    const std::uint32_t aliasHeaders = 20u * m.aliasCount;
    const std::uint32_t headers = aliasHeaders + kHeaderSize;
    std::uint32_t taken = RebuildTakeRegion(context, headers + kMinimumPiece, m.space);
    if (taken == 0) {
        image.overflowBytes = m.header.size + kHeaderSize;
        return rom_status::kRomFull;
    }
    std::uint64_t header = std::uint64_t{context.placeOffset} + aliasHeaders;
    std::uint32_t room = taken - headers;
    const std::uint32_t firstLink = static_cast<std::uint32_t>(header + kHeaderLink);
    std::uint8_t bytes[kHeaderSize];
    StoreHeader(bytes, m.header);
    if (!PutBytes(context, header, bytes, kHeaderSize)) return rom_status::kOutsideRom;

    std::uint32_t written = 0;
    std::uint32_t rest = m.header.size;
    for (;;) {
        std::uint32_t piece = std::min(room, rest);
        // Every piece but the last is a whole number of words, so each part's words are its own.
        if (piece < rest) piece &= ~3u;
        if (!qm::InBounds(context.romSize, header + kHeaderSize, piece)) return rom_status::kOutsideRom;
        CopyBody(*body, written, context.romData.data() + header + kHeaderSize, piece);
        const RomStatus status = RebuildLinkModule(context, static_cast<std::uint32_t>(header + kHeaderLink));
        if (status != rom_status::kOk) return status;
        m.listIndex = context.placeCounter++;
        StorePartHeader(context.romData.data() + header, m.header, piece);
        written += piece;
        rest -= piece;
        if (rest == 0) break;

        taken = RebuildTakeRegion(context, kHeaderSize + kMinimumPiece, rest + kHeaderSize);
        if (taken == 0) {
            image.overflowBytes = rest + kHeaderSize;
            return rom_status::kRomFull;
        }
        header = context.placeOffset;
        room = taken - kHeaderSize;
        if (!Fits(image, header, kHeaderSize)) return rom_status::kOutsideRom;
        StoreHeader(context.romData.data() + header, m.header);
    }
    // The last part carries the module's own header: whole body size, own flags and size16.
    StoreHeader(context.romData.data() + header, m.header);
    qm::StoreLe32(context.romData.data() + header + kHeaderLink, kEndOfChain);
    m.placed = 1;
    return RebuildWriteAliases(context, i, firstLink);
}

}  // namespace

RomStatus RebuildLinkModule(RebuildContext& context, std::uint32_t linkOffset) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    if (!Fits(*image, linkOffset, 4)) return rom_status::kOutsideRom;

    std::uint32_t link = linkOffset;
    if (image->flatLinks == 0) {
        std::uint32_t offset = linkOffset & 0xFu;
        std::uint32_t segment = (linkOffset - image->romSize + 0x100000u) >> 4;
        if (offset < 8) {
            offset += 16;
            segment -= 1;
        }
        // The link keeps the segment's low 16 bits and must lead back to linkOffset the way a
        // chain walk reads it. Above 1 MiB that is the case for the first megabyte only.
        segment &= 0xFFFFu;
        const std::uint32_t target = segment * 16u + offset - SegmentBias(image->romSize);
        if (target != linkOffset) return rom_status::kOutsideRom;
        link = (segment << 16) | offset;
    }

    std::uint8_t* into = context.lastLink;
    if (into == context.rebuildSignature && into != nullptr)
        into = context.rebuildSignature + kSignatureToFirstLink;
    const auto at = OffsetOf(context, into, 4);
    if (!at) return rom_status::kOutsideRom;
    qm::StoreLe32(context.romData.data() + *at, link);
    context.lastLink = context.romData.data() + linkOffset;
    qm::StoreLe32(context.romData.data() + linkOffset, kEndOfChain);
    return rom_status::kOk;
}

RomStatus RebuildWriteModule(RebuildContext& context, std::uint16_t index) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    if (index >= image->moduleCount || index >= kRomMaxModules) return rom_status::kModuleIndexRange;
    ModuleRecord& m = image->modules[index];
    const bool fixed = IsFixedAddress(m.fixedAddress);

    std::uint64_t header = context.placeOffset;
    if (!fixed && m.header.type == kTypeAliasTarget && m.isAlias == 0)
        header += 20ull * m.aliasCount;
    const auto body = BodyToWrite(context, index, m);
    if (!body) return rom_status::kOutsideRom;
    if (!Fits(*image, header, kHeaderSize + std::uint64_t{body->size}))
        return rom_status::kOutsideRom;
    if (!fixed && m.header.type == kTypeDescriptors && m.isCompressed == 0) {
        const auto held = BodyOf(m);
        if (!held || context.blankBody == index) return rom_status::kOutsideRom;
        const RomStatus status = RebuildPatchDescriptors(
            *image, *held, static_cast<std::uint32_t>(header + kHeaderSize), m.header.size);
        if (status != rom_status::kOk) return status;
    }

    StoreHeader(context.romData.data() + header, m.header);
    CopyBody(*body, 0, context.romData.data() + header + kHeaderSize, body->size);
    const RomStatus status = RebuildLinkModule(context, static_cast<std::uint32_t>(header + kHeaderLink));
    if (status != rom_status::kOk) return status;
    m.listIndex = context.placeCounter++;
    return RebuildWriteAliases(context, index, static_cast<std::uint32_t>(header + kHeaderLink));
}

RomStatus RebuildWriteAliases(RebuildContext& context, std::uint16_t index, std::uint32_t linkOffset) {
    return rebuild_detail::WriteAliasHeaders(context, index, linkOffset, true);
}

RomStatus rebuild_detail::WriteAliasHeaders(RebuildContext& context, std::uint16_t index, std::uint32_t linkOffset,
                                            bool mainChain) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    if (index >= image->moduleCount || index >= kRomMaxModules) return rom_status::kModuleIndexRange;
    const ModuleRecord& m = image->modules[index];
    if (m.header.type != kTypeAliasTarget || m.isAlias != 0 || m.aliasCount == 0)
        return rom_status::kOk;
    if (linkOffset < kHeaderLink) return rom_status::kOutsideRom;

    std::uint64_t header = linkOffset - kHeaderLink;
    std::uint32_t counted = 0;
    for (std::uint16_t k = 0; k < image->moduleCount && k < kRomMaxModules; ++k) {
        ModuleRecord& alias = image->modules[k];
        if (alias.isAlias == 0 || alias.aliasTargetIdA != m.header.idA ||
            alias.aliasTargetIdB != m.header.idB)
            continue;
        if (++counted > m.aliasCount) break;
        alias.header.size16 = m.header.size16;
        alias.header.size = m.header.size;
        alias.header.flags = static_cast<std::uint8_t>(m.header.flags | kFlagAlias);
        if (header < kHeaderSize) return rom_status::kOutsideRom;
        header -= kHeaderSize;
        if (!Fits(*image, header, kHeaderSize)) return rom_status::kOutsideRom;
        StoreHeader(context.romData.data() + header, alias.header);
        if (mainChain) {
            const RomStatus status = RebuildLinkModule(context, static_cast<std::uint32_t>(header + kHeaderLink));
            if (status != rom_status::kOk) return status;
            alias.listIndex = context.placeCounter++;
        }
        alias.placed = 1;
    }
    // Fewer aliases than counted would leave headers on the chain that were never written.
    if (counted < m.aliasCount) return rom_status::kAliasRunOutside;
    return rom_status::kOk;
}

RomStatus RebuildPatchDescriptors(const RomImage& image, std::span<std::uint8_t> body,
                                  std::uint32_t bodyOffset, std::uint32_t size) {
    if (size > body.size()) return rom_status::kOutsideRom;
    const qm::MutableByteSpan b = body.first(size);
    const auto pair = qm::ReadLe16(b, 4);
    const auto pointer = qm::ReadLe16(b, 6);
    const auto table = qm::ReadLe16(b, 8);
    if (!pair || !pointer || !table) return rom_status::kOutsideRom;
    const std::uint32_t address = bodyOffset - image.romSize;
    const std::uint32_t descriptors = std::uint32_t{*table} + *pair;
    if (!qm::InBounds(size, std::uint64_t{*pointer} + 2, 4) ||
        !qm::InBounds(size, descriptors, 16))
        return rom_status::kOutsideRom;

    qm::StoreLe32(b.data() + *pointer + 2, *table + address);
    for (int d = 0; d < 2; ++d) {
        std::uint8_t* p = b.data() + descriptors + 8 * d;
        qm::StoreLe16(p, static_cast<std::uint16_t>(size));
        qm::StoreLe16(p + 2, static_cast<std::uint16_t>(address));
        p[4] = static_cast<std::uint8_t>(address >> 16);
        p[5] = d == 0 ? kAccessCode : kAccessData;
        p[6] = static_cast<std::uint8_t>((size >> 16) & 0x0F);
        p[7] = static_cast<std::uint8_t>(address >> 24);
    }
    return rom_status::kOk;
}

// Moves a header offset up until the body behind it is aligned; 0 means no requirement. With
// alignment 16 and offset 0x1000 the body would start at 0x1014, so the result is 0x100C and the
// body starts at 0x1020.
std::uint32_t RebuildAlignBody(std::uint8_t alignment, std::uint32_t offset) {
    if (alignment == 0) return offset;
    const std::uint32_t r = (offset + kHeaderSize) % alignment;
    return r == 0 ? offset : offset + alignment - r;
}

RomStatus RebuildPackModules(RebuildContext& context) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    if (context.rebuildSignature == nullptr) return rom_status::kOutsideRom;
    const auto slot = OffsetOf(context, context.rebuildSignature - kSlotSignature, kSlotSize);
    if (!slot) return rom_status::kOutsideRom;
    context.placeOffset = *slot;

    for (std::uint16_t i = 0; i < image->moduleCount && i < kRomMaxModules; ++i) {
        ModuleRecord& m = image->modules[i];
        if (m.placed != 0 || !IsModuleRecord(m)) continue;
        if (context.placeOffset < m.space) {
            image->overflowBytes = m.space - context.placeOffset;
            return rom_status::kRomFull;
        }
        context.placeOffset -= m.space;
        const std::uint32_t base = context.placeOffset;
        const std::uint32_t below = AliasBytesBelow(m);
        context.placeOffset = RebuildAlignBody(m.alignment, base + below) - below;
        const std::uint64_t header = std::uint64_t{context.placeOffset} + below;
        if (!StaysInSpace(m, base, header)) {
            // An alignment the module's space has no room for: report the bytes it runs over.
            const std::uint64_t end = header + kHeaderSize + m.header.size;
            image->overflowBytes = static_cast<std::uint32_t>(end - std::min<std::uint64_t>(end - 1, std::uint64_t{base} + m.space));
            return rom_status::kRomFull;
        }
        const RomStatus status = RebuildWriteModule(context, i);
        if (status != rom_status::kOk) return status;
        m.placed = 1;
    }
    return rom_status::kOk;
}

RomStatus RebuildPlaceFixedModules(RebuildContext& context) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    for (std::uint16_t i = 0; i < image->moduleCount && i < kRomMaxModules; ++i) {
        ModuleRecord& m = image->modules[i];
        if (m.placed != 0 || !IsFixedAddress(m.fixedAddress)) continue;
        const std::int64_t header = std::int64_t{m.fixedAddress} - image->addressBias -
                                    kHeaderSize - FlatFixedBias(*image);
        if (header < 0) return rom_status::kOutsideRom;
        context.placeOffset = static_cast<std::uint32_t>(header);
        const RomStatus status = RebuildWriteModule(context, i);
        if (status != rom_status::kOk) return status;
        m.placed = 1;
    }
    return rom_status::kOk;
}

std::uint16_t RebuildNextByGroup(const RomImage& image, std::uint8_t group) {
    std::uint16_t best = 0xFFFF;
    for (std::uint16_t i = 0; i < image.moduleCount && i < kRomMaxModules; ++i) {
        const ModuleRecord& m = image.modules[i];
        if (m.placed != 0 || !IsModuleRecord(m) || m.placementGroup != group || HasBlockName(m))
            continue;
        if (best == 0xFFFF || m.space > image.modules[best].space) best = i;
    }
    return best;
}

std::uint8_t RebuildBestFit(RebuildContext& context, std::uint16_t index) {
    RomImage* image = context.image;
    if (image == nullptr || index >= image->moduleCount || index >= kRomMaxModules) return 1;
    ModuleRecord& m = image->modules[index];
    m.placed = 2;
    for (const std::uint16_t k : context.freeRegionOrder) {
        FreeRegion& region = context.freeRegions[k];
        if (region.size < m.space) continue;
        const std::uint32_t base = region.start - image->addressBias;
        const std::uint32_t below = AliasBytesBelow(m);
        const std::uint32_t aligned = RebuildAlignBody(m.alignment, base + below) - below;
        const std::uint64_t header = std::uint64_t{aligned} + below;
        if (!StaysInSpace(m, base, header)) continue;
        m.placed = 1;
        context.placeOffset = aligned;
        region.start += m.space;
        region.size -= m.space;
        RebuildSortRegions(context);
        return 0;
    }
    return 1;
}

RomStatus RebuildPlaceGroupModules(RebuildContext& context, std::uint8_t group) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    for (std::uint32_t round = 0; round < image->moduleCount; ++round) {
        const std::uint16_t i = RebuildNextByGroup(*image, group);
        if (i == 0xFFFF) break;
        if (RebuildBestFit(context, i) == 0) {
            const RomStatus status = RebuildWriteModule(context, i);
            if (status != rom_status::kOk) return status;
        } else if (group == 1) {
            const std::uint32_t largest = LargestRegion(context);
            const std::uint32_t space = image->modules[i].space;
            image->overflowBytes = space > largest ? space - largest : 1;
            return rom_status::kRomFull;
        }
    }
    return rom_status::kOk;
}

std::uint16_t RebuildNextUnplaced(RomImage& image) {
    for (std::uint16_t i = 0; i < image.moduleCount && i < kRomMaxModules; ++i) {
        ModuleRecord& m = image.modules[i];
        if (m.placed == 1 || !IsModuleRecord(m) || HasBlockName(m) ||
            m.header.type == kTypeBuildRecords)
            continue;
        m.placed = 1;
        return i;
    }
    return 0xFFFF;
}

RomStatus RebuildSplitModules(RebuildContext& context) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    for (std::uint32_t round = 0; round <= image->moduleCount; ++round) {
        const std::uint16_t i = RebuildNextUnplaced(*image);
        if (i == 0xFFFF) return rom_status::kOk;
        const RomStatus status = SplitModule(context, *image, i);
        if (status != rom_status::kOk) return status;
    }
    return rom_status::kOk;
}

// Free regions of the module area (the gaps between fixed modules, data areas and NCB blocks),
// their index by size, taking space from them, and the signature slot at the top of the highest
// one.
#include <algorithm>
#include <cstring>
#include <vector>

#include "rebuild/rebuild.h"
#include "rebuild/rebuild_image.h"

namespace {

using namespace rebuild_detail;
using namespace rom_layout;

// One occupied item of the module area, as addresses; 64-bit so no sum can wrap.
struct Item {
    std::uint64_t start = 0;
    // One past the last occupied address, so two items touch when one's end equals the other's
    // start.
    std::uint64_t end = 0;
};

}  // namespace

RomStatus RebuildFreeRegions(RebuildContext& context) {
    RomImage* image = context.image;
    if (image == nullptr) return rom_status::kNoCurrentImage;
    if (image->parsed == 0) return rom_status::kNotParsed;
    context.freeRegions.clear();
    context.freeRegionOrder.clear();

    // Entry 0 stays empty (start 0) and sorts first; the items follow from entry 1.
    std::vector<Item> items(1);
    const auto add = [&](std::uint64_t start, std::uint64_t size) { items.push_back(Item{start, start + size}); };

    for (std::uint16_t i = 0; i < image->moduleCount && i < kRomMaxModules; ++i) {
        const ModuleRecord& m = image->modules[i];
        if (!IsFixedAddress(m.fixedAddress)) continue;
        const std::int64_t start = std::int64_t{RomRoundUp16(m.fixedAddress)} -
                                   RomRoundUp16(20u * (m.aliasCount + 1u)) - FlatFixedBias(*image);
        // A body 1 to 3 bytes past a 16-byte boundary puts the header below that rounded start;
        // the item then begins at the lowest header byte, so no region reaches into it.
        const std::int64_t lowest = std::int64_t{m.fixedAddress} - 20 * (m.aliasCount + 1) -
                                    FlatFixedBias(*image);
        const std::int64_t from = std::min(start, lowest);
        // A module whose headers would start below address 0 cannot be placed.
        if (from < 0) return rom_status::kRegionInverted;
        add(static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(start - from) + m.space);
    }
    for (const AreaRecord& area : image->areas) add(std::uint64_t{area.offset} + image->addressBias, area.size);
    for (const BootBlockRecord& block : image->bootBlocks)
        if (block.kind == kBlockKindNcb) add(std::uint64_t{block.offset} + image->addressBias, block.size);
    // The first 8 bytes of the ROM never receive modules.
    const bool atBottom = std::any_of(items.begin() + 1, items.end(),
                                      [&](const Item& item) { return item.start == image->addressBias; });
    if (!atBottom) add(0, std::uint64_t{image->addressBias} + 8);

    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.start < b.start; });

    const std::uint64_t below = std::uint64_t{image->padBelowBoot} + image->bootRegionSize;
    std::uint64_t limit = 0;
    if (image->flatLinks != 0) {
        if (below > image->romSize) return rom_status::kRegionInverted;
        limit = image->romSize - below;
    } else {
        limit = (0u - static_cast<std::uint32_t>(below)) & 0xFFFFFu;
    }

    for (std::size_t k = 1; k < items.size(); ++k) {
        const std::uint64_t start = items[k].end;
        const std::uint64_t end = k + 1 < items.size() ? items[k + 1].start : limit;
        if (start > end) return rom_status::kRegionInverted;
        if (start == end) continue;
        FreeRegion& region = context.freeRegions.emplace_back();
        region.start = static_cast<std::uint32_t>(start);
        region.end = static_cast<std::uint32_t>(end);
        region.size = static_cast<std::uint32_t>(end - start);
        region.ncbArea = 0;
    }
    RebuildSortRegions(context);
    return rom_status::kOk;
}

void RebuildSortRegions(RebuildContext& context) {
    RomImage* image = context.image;
    if (image == nullptr) return;
    std::vector<std::uint16_t>& order = context.freeRegionOrder;
    order.resize(context.freeRegionCount());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<std::uint16_t>(k);
    std::stable_sort(order.begin(), order.end(),
                     [&context](std::uint16_t a, std::uint16_t b) {
                         return context.freeRegions[a].size < context.freeRegions[b].size;
                     });
}

std::uint32_t RebuildTakeRegion(RebuildContext& context, std::uint32_t minimum, std::uint32_t wanted) {
    RomImage* image = context.image;
    if (image == nullptr) return 0;
    for (FreeRegion& region : context.freeRegions) {
        if (region.size < minimum) continue;
        context.placeOffset = region.start - image->addressBias;
        std::uint32_t taken = 0;
        if (region.size > wanted) {
            region.start += wanted;
            region.size -= wanted;
            taken = wanted;
        } else {
            taken = region.size;
            region.start = region.end;
            region.size = 0;
        }
        RebuildSortRegions(context);
        return taken;
    }
    return 0;
}

RomStatus RebuildSignatureSlot(RebuildContext& context) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);

    // The slot goes at the top of the highest region outside the NCB area, on a multiple of 32
    // (the only places a signature scan looks at).
    std::uint32_t largest = 0;
    bool placed = false;
    for (std::size_t k = context.freeRegionCount(); k-- > 0;) {
        FreeRegion& region = context.freeRegions[k];
        if (region.ncbArea != 0) continue;
        largest = std::max(largest, region.size);
        if (region.size < kSlotSize || region.end < image->addressBias + kSlotSize) continue;
        const std::uint32_t slot = (region.end - image->addressBias - kSlotSize) & ~(kSlotSize - 1);
        if (std::uint64_t{slot} + image->addressBias < region.start) continue;
        region.end = slot + image->addressBias;
        region.size = region.end - region.start;
        context.placeOffset = slot;
        placed = true;
        break;
    }
    if (!placed) {
        image->overflowBytes = kSlotSize - std::min(largest, kSlotSize - 1);
        return rom_status::kRomFull;
    }
    RebuildSortRegions(context);

    const std::uint32_t slot = context.placeOffset;
    if (!Fits(*image, slot, kSlotSize)) return rom_status::kOutsideRom;
    std::uint8_t* p = context.romData.data() + slot;
    std::memcpy(p, image->signatureSlot, kSlotSize);
    context.rebuildSignature = p + kSlotSignature;
    context.lastLink = context.rebuildSignature;

    std::uint8_t flags = 0;
    if (RomUpdateLayoutFlag(*image) != 0) flags |= kSlotFlagExtraBlocks;
    if (image->flatLinks != 0) flags |= kSlotFlagFlatLinks;
    p[kSlotFillComplement] = static_cast<std::uint8_t>(~image->fillByte);
    p[kSlotLayoutMode] = image->layoutMode;
    p[kSlotFlags] = flags;
    p[8] = 0x08;
    p[9] = 0x0A;
    std::memcpy(p + kSlotSignature, kSignatureText, kSignatureLength);
    std::memcpy(p + kSlotVersion, "0800", 4);
    std::memset(p + kSlotCheckedLength, 0, kSlotSize - kSlotCheckedLength);
    return rom_status::kOk;
}

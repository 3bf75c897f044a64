// Life cycle of an image: create, copy, release.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "romlib/romlib.h"

RomImageHandle RomCreate() {
    // The image is large (most of a megabyte) and mostly never touched: zero pages.
    RomImageHandle image(reinterpret_cast<RomImage*>(RomZeroPagesAlloc(sizeof(RomImage))));
    if (image == nullptr) return image;
    char version[16];
    std::snprintf(version, sizeof version, "%1d.%02d", 1, 1);
    std::memcpy(image->versionText, version, sizeof image->versionText);
    image->options |= 1u;
    image->fillByte = 0xFF;
    return image;
}

void RomRelease(RomImage* image) {
    if (image == nullptr) return;
    RomMemFree(image->recordArea);
    RomMemFree(image->romData);
    RomMemFree(image->bootBlockCopy);
    const std::size_t modules = std::min<std::size_t>(image->moduleCount, kRomMaxModules);
    for (std::size_t i = 0; i < modules; ++i) RomMemFree(image->modules[i].data);
    const std::size_t areas = std::min<std::size_t>(image->areaCount, kRomMaxAreas);
    for (std::size_t i = 0; i < areas; ++i) RomMemFree(image->areas[i].data);
    RomZeroPagesFree(image, sizeof(RomImage));
}

namespace {

// A copy of `size` bytes of `from` in a block of its own; null when `from` is null.
bool CopyBlock(std::uint8_t*& to, const std::uint8_t* from, std::uint32_t size) {
    to = nullptr;
    if (from == nullptr) return true;
    to = RomMemCopy({from, size});
    return to != nullptr;
}

}  // namespace

RomStatus RomCopyImage(const RomImage& image, RomImageHandle* out) {
    out->reset();
    RomImageHandle held(reinterpret_cast<RomImage*>(RomZeroPagesAlloc(sizeof(RomImage))));
    RomImage* const copy = held.get();
    if (copy == nullptr) return rom_status::kNoMemory;
    // The module and area tables are copied as far as they are in use; the rest stays zero,
    // as it is in a parsed image, and its pages are never touched.
    const std::size_t modules = std::min<std::size_t>(image.moduleCount, kRomMaxModules);
    const std::size_t areas = std::min<std::size_t>(image.areaCount, kRomMaxAreas);
    // RomImage is trivially copyable; it is copied in byte ranges to leave the unused tails.
    static_assert(std::is_trivially_copyable_v<RomImage>);
    auto* const to = reinterpret_cast<unsigned char*>(copy);
    const auto* const from = reinterpret_cast<const unsigned char*>(&image);
    std::memcpy(to, from, offsetof(RomImage, modules));
    std::copy_n(image.modules, modules, copy->modules);
    copy->areaCount = image.areaCount;
    std::copy_n(image.areas, areas, copy->areas);
    std::memcpy(to + offsetof(RomImage, bootBlockCount), from + offsetof(RomImage, bootBlockCount),
                sizeof(RomImage) - offsetof(RomImage, bootBlockCount));
    // The blocks the copy owns start out empty, so a failed copy releases only its own.
    copy->recordArea = copy->romData = copy->bootBlockCopy = nullptr;
    for (std::size_t i = 0; i < modules; ++i) copy->modules[i].data = nullptr;
    for (std::size_t i = 0; i < areas; ++i) copy->areas[i].data = nullptr;
    bool ok = CopyBlock(copy->recordArea, image.recordArea, image.recordAreaSize) &&
              CopyBlock(copy->romData, image.romData, image.romSize) &&
              CopyBlock(copy->bootBlockCopy, image.bootBlockCopy, image.bootBlockCopySize);
    for (std::size_t i = 0; ok && i < modules; ++i) {
        // A capacity of 0 leaves the size to the header, as the rebuild reads it; the copy says it.
        const ModuleRecord& m = image.modules[i];
        const std::uint32_t size = m.dataCapacity != 0 ? m.dataCapacity : m.header.size;
        ok = CopyBlock(copy->modules[i].data, m.data, size);
        if (m.data != nullptr) copy->modules[i].dataCapacity = size;
    }
    for (std::size_t i = 0; ok && i < areas; ++i)
        ok = CopyBlock(copy->areas[i].data, image.areas[i].data, image.areas[i].size);
    if (!ok) return rom_status::kNoMemory;  // the handle releases what was copied
    // The signature points into the ROM bytes: the same place in the copy's.
    if (image.signature != nullptr && image.romData != nullptr &&
        image.signature >= image.romData && image.signature < image.romData + image.romSize)
        copy->signature = copy->romData + (image.signature - image.romData);
    else
        copy->signature = nullptr;
    *out = std::move(held);
    return rom_status::kOk;
}

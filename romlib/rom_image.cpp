// Life cycle of the current image and the open-image registry.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "romlib/romlib.h"

namespace {

RomImage* g_current = nullptr;

// Images opened through RomOpenRegistered, in opening order. The registry does not own them.
std::vector<RomImage*>& Registry() {
    static std::vector<RomImage*> registry;
    return registry;
}

void RegistryRemove(const RomImage* image) {
    auto& registry = Registry();
    const auto it = std::find(registry.begin(), registry.end(), image);
    if (it != registry.end()) registry.erase(it);
}

}  // namespace

RomStatus RomCreate() {
    // The image is large (most of a megabyte) and mostly never touched: zero pages.
    auto* image = reinterpret_cast<RomImage*>(RomZeroPagesAlloc(sizeof(RomImage)));
    g_current = image;
    if (image == nullptr) return rom_status::kNoMemory;
    char version[16];
    std::snprintf(version, sizeof version, "%1d.%02d", 1, 1);
    std::memcpy(image->versionText, version, sizeof image->versionText);
    image->options |= 1u;
    image->fillByte = 0xFF;
    return rom_status::kOk;
}

RomStatus RomClose() {
    RomImage* image = g_current;
    if (image == nullptr) return rom_status::kNoCurrentImage;
    RomMemFree(image->recordArea);
    RomMemFree(image->romData);
    RomMemFree(image->bootBlockCopy);
    const std::size_t modules = std::min<std::size_t>(image->moduleCount, kRomMaxModules);
    for (std::size_t i = 0; i < modules; ++i) RomMemFree(image->modules[i].data);
    const std::size_t areas = std::min<std::size_t>(image->areaCount, kRomMaxAreas);
    for (std::size_t i = 0; i < areas; ++i) RomMemFree(image->areas[i].data);
    RomZeroPagesFree(image, sizeof(RomImage));
    g_current = nullptr;
    return rom_status::kOk;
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

RomStatus RomCopyImage(const RomImage& image) {
    auto* copy = reinterpret_cast<RomImage*>(RomZeroPagesAlloc(sizeof(RomImage)));
    g_current = copy;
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
    if (!ok) {
        RomClose();
        return rom_status::kNoMemory;
    }
    // The signature points into the ROM bytes: the same place in the copy's.
    if (image.signature != nullptr && image.romData != nullptr &&
        image.signature >= image.romData && image.signature < image.romData + image.romSize)
        copy->signature = copy->romData + (image.signature - image.romData);
    else
        copy->signature = nullptr;
    return rom_status::kOk;
}

RomImage* RomGetCurrent() { return g_current; }

RomImage* RomSetCurrent(RomImage* image) {
    g_current = image;
    return image;
}

void RomRelease(RomImage* image) {
    if (image == nullptr) return;
    RomImage* const current = g_current;
    g_current = image;
    RomClose();
    if (current != image) g_current = current;
}

void RomRegistryReset() { Registry().clear(); }

RomStatus RomOpenRegistered(const char* path, RomImage** out) {
    const RomStatus status = RomOpen(path);
    if (status != rom_status::kOk) return status;
    Registry().push_back(g_current);
    if (out != nullptr) *out = g_current;
    return rom_status::kOk;
}

RomStatus RomCloseCurrentRegistered(RomImage* image) {
    // The entry to drop is the image actually released. When the caller did not make `image`
    // current first, dropping `image` instead would leave a dangling entry for the released
    // one and lose a live one.
    RomImage* released = g_current;
    (void)image;
    const RomStatus status = RomClose();
    if (status != rom_status::kOk) return status;
    RegistryRemove(released);
    return rom_status::kOk;
}

RomStatus RomCloseRegistered(RomImage* image) {
    RomSetCurrent(image);
    return RomCloseCurrentRegistered(image);
}

std::uint16_t RomRegistryCount() {
    const std::size_t count = Registry().size();
    return static_cast<std::uint16_t>(
        std::min<std::size_t>(count, std::numeric_limits<std::uint16_t>::max()));
}

RomStatus RomCopyInfo(const RomImage* image, RomInfoCopy* out) {
    if (image == nullptr || out == nullptr) return rom_status::kNoCurrentImage;
    std::memcpy(out->path, image->path, sizeof out->path);
    out->romData = image->romData;
    out->signature = image->signature;
    out->bootRegionSize = image->bootRegionSize;
    out->bootBlockSize = image->bootBlockSize;
    out->ebbSize = image->ebbSize;
    out->padBelowBoot = image->padBelowBoot;
    out->romSize = image->romSize;
    out->addressBias = image->addressBias;
    out->flatLinks = image->flatLinks;
    std::memcpy(out->savedItem, image->savedItem, sizeof out->savedItem);
    return rom_status::kOk;
}

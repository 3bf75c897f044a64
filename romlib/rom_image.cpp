// Life cycle of the current image and the open-image registry.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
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
    // The image is large (over a megabyte): always on the heap, zero-filled in one piece.
    auto* image = reinterpret_cast<RomImage*>(RomMemAlloc(sizeof(RomImage), 0));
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
    RomMemFree(image);
    g_current = nullptr;
    return rom_status::kOk;
}

RomImage* RomGetCurrent() { return g_current; }

RomImage* RomSetCurrent(RomImage* image) {
    g_current = image;
    return image;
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

// Life cycle of an image: create, copy, release.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "romlib/romlib.h"

RomImageHandle RomCreate() {
    RomImageHandle image;
    try {
        image.reset(new RomImage());
    } catch (const std::bad_alloc&) {
        return image;
    }
    char version[16];
    std::snprintf(version, sizeof version, "%1d.%02d", 1, 1);
    std::memcpy(image->versionText, version, sizeof image->versionText);
    image->options |= 1u;
    image->fillByte = 0xFF;
    return image;
}

RomImage::~RomImage() {
    const std::size_t count = std::min<std::size_t>(moduleCount, kRomMaxModules);
    for (std::size_t i = 0; i < count; ++i) RomMemFree(modules[i].data);
}

void RomRelease(RomImage* image) { delete image; }

RomStatus RomCopyImage(const RomImage& image, RomImageHandle* out) {
    out->reset();
    RomImageHandle held;
    try {
        held.reset(new RomImage(image));
    } catch (const std::bad_alloc&) {
        return rom_status::kNoMemory;
    }
    RomImage* const copy = held.get();
    // The bodies the copy owns start out empty, so a failed copy releases only its own.
    const std::size_t modules = std::min<std::size_t>(image.moduleCount, kRomMaxModules);
    for (std::size_t i = 0; i < modules; ++i) copy->modules[i].data = nullptr;
    for (std::size_t i = 0; i < modules; ++i) {
        // A capacity of 0 leaves the size to the header, as the rebuild reads it; the copy says it.
        const ModuleRecord& m = image.modules[i];
        if (m.data == nullptr) continue;
        const std::uint32_t size = m.dataCapacity != 0 ? m.dataCapacity : m.header.size;
        copy->modules[i].data = RomMemCopy({m.data, size});
        if (copy->modules[i].data == nullptr) return rom_status::kNoMemory;
        copy->modules[i].dataCapacity = size;
    }
    // The signature points into the ROM bytes: the same place in the copy's.
    const std::uint8_t* const from = image.romData.data();
    if (image.signature != nullptr && !image.romData.empty() && image.signature >= from &&
        image.signature < from + image.romData.size())
        copy->signature = copy->romData.data() + (image.signature - from);
    else
        copy->signature = nullptr;
    *out = std::move(held);
    return rom_status::kOk;
}

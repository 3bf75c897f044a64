// Life cycle of an image: create, copy, release.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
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

RomStatus RomCopyImageWithoutBytes(RomImage& image, RomImageHandle* out) {
    // Moving a vector keeps its block, so the signature still points into it when it is back.
    struct SetAside {
        RomImage& image;
        std::vector<std::uint8_t> bytes = std::move(image.romData);
        std::uint8_t* signature = std::exchange(image.signature, nullptr);
        ~SetAside() {
            image.romData = std::move(bytes);
            image.signature = signature;
        }
    } aside{image};
    return RomCopyImage(image, out);
}

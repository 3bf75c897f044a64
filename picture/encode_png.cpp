// PNG through libpng's simplified writer, into memory.
#include <png.h>

#include <cstring>

#include "picture/encode.h"

namespace picture {

bool EncodePng(const RgbaImage& image, std::vector<std::uint8_t>& out, std::string& error) {
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() != std::size_t{image.width} * image.height * 4) {
        error = "no picture to write as PNG";
        return false;
    }
    bool opaque = true;
    // Index 3 is the first pixel's alpha; the scan ends at the first value other than 0xFF.
    for (std::size_t i = 3; i < image.pixels.size() && opaque; i += 4) opaque = image.pixels[i] == 0xFF;
    // Declared outside the branch so that it outlives `buffer`, which may point into it. Dropping
    // alpha turns 4 pixels from 16 bytes into 12.
    std::vector<std::uint8_t> rgb;
    const void* buffer = image.pixels.data();
    if (opaque) {
        rgb.resize(image.pixels.size() / 4 * 3);
        for (std::size_t i = 0, o = 0; i < image.pixels.size(); i += 4, o += 3)
            std::memcpy(&rgb[o], &image.pixels[i], 3);
        buffer = rgb.data();
    }
    png_image info;
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = image.width;
    info.height = image.height;
    info.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null destination libpng only reports the size needed; the second call does the
    // writing. A row stride of 0 means tightly packed rows, which fits both buffers.
    if (!png_image_write_to_memory(&info, nullptr, &size, 0, buffer, 0, nullptr)) {
        error = std::string("PNG could not be written: ") + info.message;
        return false;
    }
    std::vector<std::uint8_t> png(size);
    if (!png_image_write_to_memory(&info, png.data(), &size, 0, buffer, 0, nullptr)) {
        error = std::string("PNG could not be written: ") + info.message;
        return false;
    }
    // `size` now holds the bytes the second call wrote, so the vector ends where the PNG does.
    png.resize(size);
    out = std::move(png);
    return true;
}

}  // namespace picture

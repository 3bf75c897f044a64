/*
 * Keeps picture sizes within limits and prepares pixel buffers. CheckDimensions refuses empty or
 * oversized pictures without allocating, so a decoder can call it as soon as it has read a header.
 * AllocateImage repeats that check, then applies a separate limit to the pixels actually held in
 * memory.
 */
#include "picture/image.h"

namespace picture {

bool CheckDimensions(std::uint64_t width, std::uint64_t height, std::string& error) {
    if (width == 0 || height == 0) {
        error = "the picture has no pixels (" + std::to_string(width) + "x" +
                std::to_string(height) + ")";
        return false;
    }
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
        error = "the picture is too large (" + std::to_string(width) + "x" +
                std::to_string(height) + "; at most " + std::to_string(kMaxSide) +
                " pixels a side and 256 megapixels)";
        return false;
    }
    return true;
}

bool AllocateImage(RgbaImage& image, std::uint64_t width, std::uint64_t height,
                   std::string& error) {
    if (!CheckDimensions(width, height, error)) return false;
    if (width * height > kMaxDecodedPixels) {
        error = "the picture is too large to convert (" + std::to_string(width) + "x" +
                std::to_string(height) + "; at most 40 megapixels, or a JPEG, which is scaled " +
                "while it is read)";
        return false;
    }
    // `image` is changed only from here on, after both limits have passed.
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.pixels.assign(static_cast<std::size_t>(width * height * 4), 0);
    // Byte 3 of each pixel is alpha, so the picture starts out opaque black.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 0xFF;
    return true;
}

}  // namespace picture

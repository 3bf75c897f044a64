// The picture every decoder produces and every encoder takes: 8-bit RGBA, four bytes a pixel
// (red, green, blue, alpha; not premultiplied), rows top first with no padding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace picture {

// Decoders refuse larger pictures before they allocate anything for the pixels.
inline constexpr std::uint32_t kMaxSide = 16384;
inline constexpr std::uint64_t kMaxPixels = 256ull * 1000 * 1000;
// The most pixels held decoded at once: 160 MB of RGBA, so that a conversion together with the
// file it came from stays well below 256 MiB. A JPEG is scaled while it is decoded and so can
// be larger than this on file; other formats are decoded whole and are refused above it.
inline constexpr std::uint64_t kMaxDecodedPixels = 40ull * 1000 * 1000;
// The most a decoder holds at once, its library's buffers and the decoded picture together
// (a progressive JPEG's coefficients, a lossless WebP's own copy of the picture): with the file
// itself (at most 64 MiB) a decode stays below 256 MiB.
inline constexpr std::uint64_t kMaxDecodeBytes = 176ull << 20;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

    std::size_t Offset(std::uint32_t x, std::uint32_t y) const {
        return (static_cast<std::size_t>(y) * width + x) * 4;
    }
    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * 4; }
};

// False, with the reason in `error`, when a picture of `width` x `height` is empty or larger
// than the limits above.
bool CheckDimensions(std::uint64_t width, std::uint64_t height, std::string& error);

// Sizes `image` for `width` x `height` (checked as above, and at most kMaxDecodedPixels), every
// pixel opaque black.
bool AllocateImage(RgbaImage& image, std::uint64_t width, std::uint64_t height,
                   std::string& error);

}  // namespace picture

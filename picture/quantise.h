// Reducing a picture to a palette of at most 256 (a 16-colour logo: 16) colours with
// libimagequant. The palette is found at 6-bit precision: the firmware keeps only the top six
// bits of each intensity, so every palette entry is a 6-bit value v spread over 0..255 as
// (v << 2) | (v >> 4), which the two-bit drop maps back to v exactly.
#pragma once

#include <string>
#include <vector>

#include "picture/image.h"

namespace picture {

struct IndexedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Rgb> palette;            // 1 to 256 entries
    std::vector<std::uint8_t> indices;   // width * height, rows top first
};

// The 8-bit intensity that shows 6-bit `v` (0..63) at full scale.
constexpr std::uint8_t Spread6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }
// What a 6-bit palette keeps of 8-bit `c`, spread again.
constexpr std::uint8_t Snap6(std::uint8_t c) { return Spread6(c >> 2u); }

// Quantises the opaque picture `image` to at most `maxColors` (2..256) colours; `dither`
// spreads the error (Floyd-Steinberg) for photographs, without it flat artwork keeps clean
// edges.
bool Quantise(const RgbaImage& image, unsigned maxColors, bool dither, IndexedImage& out,
              std::string& error);

// The indexed picture as opaque RGBA.
RgbaImage ToRgba(const IndexedImage& image);

}  // namespace picture

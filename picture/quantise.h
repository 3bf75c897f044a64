// Reducing a picture to a palette of at most 256 (a 16-colour logo: 16) colours with
// libimagequant, for the firmware's 6-bit palette: it keeps only the top six bits of each
// intensity, so every palette entry is moved to the nearest 6-bit value v, stored spread over
// 0..255 as (v << 2) | (v >> 4). The two-bit drop maps that back to v exactly, and the picture
// shows as it was quantised. (libimagequant's own posterisation truncates; rounding after its
// search gave 0.1 to 4 dB more PSNR on the test pictures.)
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
// What a 6-bit palette keeps of 8-bit `c` (its top six bits), spread again.
constexpr std::uint8_t Snap6(std::uint8_t c) { return Spread6(c >> 2u); }
// The spread 6-bit intensity nearest to 8-bit `c`.
constexpr std::uint8_t Nearest6(std::uint8_t c) {
    unsigned best = c >> 2u;
    for (unsigned v : {best == 0 ? 0u : best - 1, best + 1 > 63 ? 63u : best + 1}) {
        const int d = Spread6(v) - int{c}, e = Spread6(best) - int{c};
        if ((d < 0 ? -d : d) < (e < 0 ? -e : e)) best = v;
    }
    return Spread6(best);
}

// Quantises the opaque picture `image` to at most `maxColors` (2..256) colours; `dither`
// spreads the error (Floyd-Steinberg) for photographs, without it flat artwork keeps clean
// edges.
bool Quantise(const RgbaImage& image, unsigned maxColors, bool dither, IndexedImage& out,
              std::string& error);

// The indexed picture as opaque RGBA.
RgbaImage ToRgba(const IndexedImage& image);

}  // namespace picture

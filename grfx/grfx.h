// GRFX, the firmware's 16-colour picture format, and its two conversions: from a checked
// uncompressed 4-bit BMP into a GRFX body, and from a GRFX body back to a 4-bit BMP file.
//
// Body layout (little-endian, n palette entries, w x h pixels):
//   0 "GRFX" | 4 u16 0x0101 | 6 u16 8 | 8 u32 0 | 12 u16 header length 3n + 30
//   14 u16 left | 16 u16 top | 18 u16 w | 20 u16 h | 22 u16 | 24 u16 | 26 u16 n | 28 maker tag
//   32 palette, n x (r, g, b) 6-bit | 32 + 3n u16 | 34 + 3n pixel tag
//   38 + 3n rows, top first, w / 2 bytes each, high nibble = left pixel, no padding
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/bytes.h"

namespace grfx {

inline constexpr std::uint32_t kMagic = 0;
inline constexpr std::uint32_t kVersion = 4;
inline constexpr std::uint32_t kWord6 = 6;
inline constexpr std::uint32_t kDword8 = 8;
inline constexpr std::uint32_t kHeaderLength = 12;  // bytes from offset 8 to the first pixel
inline constexpr std::uint32_t kLeft = 14;
inline constexpr std::uint32_t kTop = 16;
inline constexpr std::uint32_t kWidth = 18;
inline constexpr std::uint32_t kHeight = 20;
inline constexpr std::uint32_t kWord22 = 22;
inline constexpr std::uint32_t kWord24 = 24;
inline constexpr std::uint32_t kColors = 26;
inline constexpr std::uint32_t kMakerTag = 28;
inline constexpr std::uint32_t kPalette = 32;
inline constexpr std::uint32_t kFixedBytes = 38;  // everything but palette and rows

inline constexpr std::array<std::uint8_t, 4> kMagicText = {'G', 'R', 'F', 'X'};

// BMP bytes both conversions use.
inline constexpr std::uint32_t kBmpFileHeaderSize = 14;
inline constexpr std::uint32_t kBmpInfoHeaderSize = 40;

// Bytes of one stored 4-bit BMP row (rows are padded to 4 bytes).
constexpr std::uint32_t BmpStride4(std::uint32_t width) { return ((4 * width + 31) / 32) * 4; }

// The values written into the fields that carry no meaning for this system.
struct GrfxConstants {
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t header22 = 0x8000;
    std::uint32_t header24 = 0;  // low 16 bits are written
    std::array<std::uint8_t, 4> makerTag = {0x00, 'Q', 'O', 'Z'};
    std::uint16_t tagPrefix = 0;
    std::array<std::uint8_t, 4> pixelTag = {'N', 'E', 'W', 'L'};
};

// A checked 4-bit BMP: its whole file and where its colour table and pixel rows start.
struct BmpSource {
    qm::ByteSpan file;
    std::uint32_t paletteOffset = 0;
    std::uint32_t pixelOffset = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t colors = 0;
};

// Builds the GRFX body of `source` (rows bottom-up in the BMP become top-down rows). False and
// `out` empty when the colour table or the rows do not lie inside the file.
bool BuildGrfxBody(const BmpSource& source, const GrfxConstants& constants,
                   std::vector<std::uint8_t>& out);

// Turns a GRFX body into a 4-bit BMP file (colour table right behind a 40-byte info header,
// rows bottom-up). False and `out` empty when the body is shorter than its width, height and
// palette say, or the BMP would not fit 32 bits.
bool GrfxToBmp(qm::ByteSpan body, std::vector<std::uint8_t>& out);

}  // namespace grfx

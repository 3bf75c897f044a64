// Encoders: the pictures this program writes. The BMPs are the ones the logo checks take
// (uncompressed, 40-byte info header, colour table right behind it, rows bottom-up).
#pragma once

#include <string>
#include <vector>

#include "picture/image.h"
#include "picture/quantise.h"

namespace picture {

// A 4-bit (at most 16 colours; `image.width` even keeps rows whole bytes) or 8-bit BMP of an
// indexed picture; colours used is the palette's size. False when the palette does not fit
// the depth or the file would not fit 32 bits.
bool EncodeBmp(const IndexedImage& image, unsigned bits, std::vector<std::uint8_t>& out,
               std::string& error);

// A baseline JPEG with a JFIF header, 4:4:4, at `quality` (1..100). Alpha is ignored.
bool EncodeJpeg(const RgbaImage& image, int quality, std::vector<std::uint8_t>& out,
                std::string& error);

// A PNG: RGB when every pixel is opaque, otherwise RGBA.
bool EncodePng(const RgbaImage& image, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace picture

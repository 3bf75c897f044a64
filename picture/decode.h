// Decoders: a picture file held in memory to an RgbaImage. Every read stays inside the given
// bytes; a damaged, truncated or unsupported file gives false and one line in `error` that
// names the format and what is wrong; dimensions are checked (picture/image.h) before the
// pixels are allocated.
#pragma once

#include <cstdint>
#include <string>

#include "common/bytes.h"
#include "picture/image.h"

namespace picture {

// What the caller will make of the picture. A decoder that can scale while it decodes (JPEG
// does it in the DCT domain) may return a smaller picture, never smaller than this in either
// direction. Zero means full size.
struct DecodeHint {
    std::uint32_t minWidth = 0;
    std::uint32_t minHeight = 0;
};

// Any picture SniffFormat (picture/picture_format.h) recognises.
bool DecodePicture(qm::ByteSpan bytes, RgbaImage& out, std::string& error,
                   const DecodeHint& hint = {});

// PNG of every colour type and depth, interlaced or not; transparency kept as alpha.
bool DecodePng(qm::ByteSpan bytes, RgbaImage& out, std::string& error);
// Baseline and progressive JPEG, grey, YCbCr and CMYK/YCCK, turned upright by its Exif
// orientation (picture/orientation.h). A file that ends before its last scan is refused.
bool DecodeJpeg(qm::ByteSpan bytes, RgbaImage& out, std::string& error,
                const DecodeHint& hint = {});
// BMP with a 12, 16, 40, 52, 56, 64, 108 or 124-byte info header: 1, 4, 8 bits with a colour
// table (RLE4 and RLE8 too), 16 and 32 bits with or without bit masks, 24 bits; rows
// bottom-up or top-down.
bool DecodeBmp(qm::ByteSpan bytes, RgbaImage& out, std::string& error);
// PCX, run-length encoded: 8 bits with the 256-colour table at the end, 8 bits in 3 planes
// (24-bit colour), 1 bit in 1 to 4 planes and 2 or 4 bits in 1 plane with the header palette.
bool DecodePcx(qm::ByteSpan bytes, RgbaImage& out, std::string& error);
// GIF: the first frame (of an animation too) on the logical screen; the transparent colour and
// the screen around the frame with alpha 0.
bool DecodeGif(qm::ByteSpan bytes, RgbaImage& out, std::string& error);
// WebP, lossy or lossless, with alpha; an animation is refused.
bool DecodeWebp(qm::ByteSpan bytes, RgbaImage& out, std::string& error);
// TIFF: the first picture, in any layout libtiff's RGBA reader takes, with alpha.
bool DecodeTiff(qm::ByteSpan bytes, RgbaImage& out, std::string& error);
// A GRFX body; its 6-bit intensities are spread over 0 to 255 (63 becomes 255).
bool DecodeGrfx(qm::ByteSpan bytes, RgbaImage& out, std::string& error);

}  // namespace picture

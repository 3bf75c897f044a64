// Which kind of picture a byte span holds, told from its content alone (never from a file
// name): the signature bytes each format starts with.
//
//   PNG   89 50 4E 47 0D 0A 1A 0A
//   JPEG  FF D8 FF (start-of-image, then the next marker)
//   GRFX  "GRFX"
//   BMP   "BM", then a known info-header size (12, 16, 40, 52, 56, 64, 108 or 124) at offset 14
//   PCX   0x0A, version 0, 2, 3, 4 or 5, encoding 1 (run-length), bits per pixel 1, 2, 4 or 8
#pragma once

#include <cstdint>
#include <string_view>

#include "common/bytes.h"

namespace picture {

enum class Format : std::uint8_t { kUnknown, kPng, kJpeg, kBmp, kPcx, kGrfx, kGif, kWebp, kTiff };

// The format `bytes` starts with; kUnknown for anything else, a too-short span included.
Format SniffFormat(qm::ByteSpan bytes);

// "PNG", "JPEG", "BMP", "PCX", "GRFX", "GIF", "WebP", "TIFF"; "unknown" for kUnknown.
std::string_view FormatName(Format format);

}  // namespace picture

// BMP: file header (14 bytes: "BM", file size, reserved, pixel-data offset), then an info
// header whose first 32-bit field is its own size. The 12-byte core header has 16-bit width
// and height and 3-byte colour-table entries; the larger ones have 32-bit signed width and
// height (a negative height stores rows top-down), compression at 30, colours used at 46 and
// 4-byte colour-table entries; bit masks follow a 40-byte header for compression 3 and 6 and are
// part of the 52-byte and larger ones.
#include <algorithm>
#include <array>
#include <bit>

#include "picture/decode.h"

namespace picture {
namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

// ReadHeader fills this; a default stays where a shorter info header lacks the field, so a 12-byte
// header means no compression and a full colour table.
struct Header {
    std::uint32_t infoSize = 0;
    // 64 bits wide so that DecodeBmp can negate the lowest 32-bit height, -2147483648, without
    // overflow.
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows top-down
    std::uint16_t bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colorsUsed = 0;
    std::uint32_t pixelOffset = 0;
    std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
    std::size_t paletteOffset = 0;
    std::size_t paletteEntrySize = 4;
};

// One channel taken out of a pixel through its mask and spread to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    // For the mask 0x7C00 the shift is 10 and max is 31. An empty mask leaves max at 0, so Get
    // must return before it divides.
    explicit Channel(std::uint32_t m) : mask(m) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        max = mask >> shift;
    }
    // Scales the value by 255 / max, rounded by adding half of max: with max 31 the value 16 gives
    // (16 * 255 + 15) / 31 = 132. The product needs 64 bits because a mask may be up to 32 bits
    // wide.
    std::uint8_t Get(std::uint32_t pixel, std::uint8_t absent) const {
        if (mask == 0) return absent;
        const std::uint64_t v = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

bool Fail(std::string& error, const char* text) {
    error = std::string("damaged BMP: ") + text;
    return false;
}

// Leaves the judging of depth and compression to DecodeBmp. Loads through p need no further bounds
// check: the whole info header lies in the file, and each field is read only from a header long
// enough to hold it.
bool ReadHeader(qm::ByteSpan bytes, Header& h, std::string& error) {
    const auto offset = qm::ReadLe32(bytes, 10);
    const auto infoSize = qm::ReadLe32(bytes, 14);
    if (!offset || !infoSize) return Fail(error, "the file ends inside its header");
    h.pixelOffset = *offset;
    h.infoSize = *infoSize;
    if (!qm::InBounds(bytes.size(), 14, h.infoSize))
        return Fail(error, "the file ends inside its info header");
    const std::uint8_t* p = bytes.data() + 14;
    if (h.infoSize == 12) {
        h.width = qm::LoadLe16(p + 4);
        h.height = qm::LoadLe16(p + 6);
        h.bits = qm::LoadLe16(p + 10);
        h.paletteEntrySize = 3;
    } else if (h.infoSize >= 16) {
        h.width = static_cast<std::int32_t>(qm::LoadLe32(p + 4));
        h.height = static_cast<std::int32_t>(qm::LoadLe32(p + 8));
        h.bits = qm::LoadLe16(p + 14);
        if (h.infoSize >= 20) h.compression = qm::LoadLe32(p + 16);
        if (h.infoSize >= 36) h.colorsUsed = qm::LoadLe32(p + 32);
    } else {
        return Fail(error, "unknown info header size");
    }
    // The colour table follows the info header, unless bit masks stand between them: a 40-byte
    // header with three masks puts it at 14 + 40 + 12 = 66.
    std::size_t tableStart = 14 + static_cast<std::size_t>(h.infoSize);
    if (h.compression == kBitfields || h.compression == kAlphaBitfields) {
        const std::size_t maskCount = h.compression == kAlphaBitfields ? 4 : 3;
        // Byte 54 is right in both layouts: just behind a 40-byte header, or inside a header of 52
        // bytes or more.
        std::size_t maskStart = 14 + 40;
        if (h.infoSize == 40) {
            tableStart += maskCount * 4;
        } else if (h.infoSize < 52) {
            return Fail(error, "bit masks missing from the header");
        }
        for (std::size_t i = 0; i < maskCount; ++i) {
            const auto mask = qm::ReadLe32(bytes, maskStart + 4 * i);
            if (!mask) return Fail(error, "the file ends inside its bit masks");
            h.masks[i] = *mask;
        }
        // Compression 3 reads only three masks in the loop, but a header of 56 bytes or more also
        // holds an alpha mask at its byte 52.
        if (h.infoSize >= 56 && h.compression == kBitfields)
            h.masks[3] = qm::LoadLe32(bytes.data() + 14 + 52);
    }
    h.paletteOffset = tableStart;
    return true;
}

// For depths up to 8 the palette gets 1 << bits entries however short the stored table is, so no
// index taken from the pixels can fall outside it. Deeper pictures leave it empty.
bool ReadPalette(qm::ByteSpan bytes, const Header& h, std::vector<std::array<std::uint8_t, 4>>& palette,
                 std::string& error) {
    if (h.bits > 8) return true;
    const std::uint32_t full = 1u << h.bits;
    // Zero means a full table. The count may exceed what the depth can address: with 4 bits and 20
    // entries, all 20 must lie in the file but only 16 are loaded.
    const std::uint32_t count = h.colorsUsed == 0 ? full : h.colorsUsed;
    if (count > 256) return Fail(error, "more than 256 colour-table entries");
    if (!qm::InBounds(bytes.size(), h.paletteOffset, std::uint64_t{count} * h.paletteEntrySize))
        return Fail(error, "the colour table runs past the end of the file");
    // Indices past the table show as black, like the unused entries of a short table.
    palette.assign(full, {0, 0, 0, 0xFF});
    for (std::uint32_t i = 0; i < std::min(count, full); ++i) {
        const std::uint8_t* e = bytes.data() + h.paletteOffset + i * h.paletteEntrySize;
        palette[i] = {e[2], e[1], e[0], 0xFF};
    }
    return true;
}

void Put(RgbaImage& image, std::uint32_t x, std::uint32_t y, const std::array<std::uint8_t, 4>& c) {
    std::copy(c.begin(), c.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(image.Offset(x, y)));
}

bool DecodeRows(qm::ByteSpan bytes, const Header& h, const std::vector<std::array<std::uint8_t, 4>>& palette,
                bool topDown, RgbaImage& image, std::string& error) {
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits give (72 + 31) / 32 = 3 words,
    // so 12 bytes, 9 of them pixels.
    const std::uint64_t stride = ((std::uint64_t{image.width} * h.bits + 31) / 32) * 4;
    if (!qm::InBounds(bytes.size(), h.pixelOffset, stride * image.height))
        return Fail(error, "the pixel rows run past the end of the file");
    std::array<std::uint32_t, 4> masks = h.masks;
    // Without stored masks, 16 bits are read as 5-5-5 and 32 bits as 8-8-8. The zero alpha mask
    // makes Get return 0xFF, so the spare top bits are ignored and the picture is opaque.
    if (h.compression == kRgb && h.bits == 16) masks = {0x7C00, 0x03E0, 0x001F, 0};
    if (h.compression == kRgb && h.bits == 32) masks = {0xFF0000, 0xFF00, 0xFF, 0};
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    for (std::uint32_t row = 0; row < image.height; ++row) {
        const std::uint32_t y = topDown ? row : image.height - 1 - row;
        const std::uint8_t* src = bytes.data() + h.pixelOffset + row * stride;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            switch (h.bits) {
                case 1: case 2: case 4: case 8: {
                    // The leftmost pixel sits in the highest bits of a byte. With 4 bits, x = 3
                    // starts at bit 12: byte 1, shift 8 - 4 - 4 = 0, the low half.
                    const std::uint64_t bit = std::uint64_t{x} * h.bits;
                    const unsigned shift = 8 - h.bits - static_cast<unsigned>(bit % 8);
                    const unsigned index = (src[bit / 8] >> shift) & ((1u << h.bits) - 1);
                    Put(image, x, y, palette[index]);
                    break;
                }
                case 24: {
                    const std::uint8_t* s = src + 3 * std::size_t{x};
                    Put(image, x, y, {s[2], s[1], s[0], 0xFF});
                    break;
                }
                case 16: case 32: {
                    const std::uint32_t v = h.bits == 16 ? qm::LoadLe16(src + 2 * std::size_t{x})
                                                         : qm::LoadLe32(src + 4 * std::size_t{x});
                    Put(image, x, y, {red.Get(v, 0), green.Get(v, 0), blue.Get(v, 0), alpha.Get(v, 0xFF)});
                    break;
                }
            }
        }
    }
    return true;
}

// RLE8 and RLE4: pairs (count, value) repeat a value; (0, 0) ends a row, (0, 1) the picture,
// (0, 2, dx, dy) moves the position; (0, n) is followed by n literal values padded to 16 bits.
// Rows are stored bottom-up. Pixels the stream skips keep colour-table entry 0.
bool DecodeRle(qm::ByteSpan bytes, const Header& h, const std::vector<std::array<std::uint8_t, 4>>& palette,
               RgbaImage& image, std::string& error) {
    if (h.pixelOffset >= bytes.size()) return Fail(error, "the pixel data starts past the end of the file");
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) Put(image, x, y, palette[0]);
    const bool four = h.compression == kRle4;
    const qm::ByteSpan data = bytes.subspan(h.pixelOffset);
    std::size_t pos = 0;
    std::uint64_t x = 0, row = 0;  // row counts from the bottom
    // Drops pixels outside the image but still advances x, so an overlong run is cut at the right
    // edge and does not wrap. The index always fits: RLE4 gives 0 to 15 for 16 entries, RLE8 0 to
    // 255 for 256.
    auto put = [&](unsigned index) {
        if (x < image.width && row < image.height)
            Put(image, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(image.height - 1 - row),
                palette[index]);
        ++x;
    };
    // An end-of-row mark or a move that goes past the top row ends the loop, so a closing (0, 1)
    // is not required then.
    while (row < image.height) {
        if (pos + 2 > data.size()) return Fail(error, "the run-length data ends before the picture does");
        const unsigned count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // In RLE4 the value byte holds two indices used in turn: count 5 with value 0x12 gives
            // 1, 2, 1, 2, 1.
            for (unsigned i = 0; i < count; ++i)
                put(four ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (pos + 2 > data.size()) return Fail(error, "the run-length data ends inside a move");
            x += data[pos];
            row += data[pos + 1];
            pos += 2;
        } else {
            // The value counts pixels, not bytes, and is at least 3 here. In RLE4, 5 pixels take
            // (5 + 1) / 2 = 3 bytes, padded to 4; in RLE8 they take 5, padded to 6.
            const std::size_t literalBytes = four ? (value + 1) / 2 : value;
            const std::size_t padded = (literalBytes + 1) & ~std::size_t{1};
            if (pos + padded > data.size())
                return Fail(error, "the run-length data ends inside a literal run");
            for (unsigned i = 0; i < value; ++i) {
                const std::uint8_t b = data[pos + (four ? i / 2 : i)];
                put(four ? ((i % 2 == 0) ? b >> 4u : b & 0x0Fu) : b);
            }
            pos += padded;
        }
    }
    return true;
}

}  // namespace

// Signature, header, dimensions, compression, depth and colour table are all checked before memory
// for the pixels is taken. `out` is assigned only on success, so a failed call leaves it as it
// was.
bool DecodeBmp(qm::ByteSpan bytes, RgbaImage& out, std::string& error) {
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return Fail(error, "no BM signature");
    Header h;
    if (!ReadHeader(bytes, h, error)) return false;
    const bool topDown = h.height < 0;
    const std::int64_t height = topDown ? -h.height : h.height;
    if (h.width <= 0 || height <= 0) return Fail(error, "width or height is not positive");
    if (!CheckDimensions(static_cast<std::uint64_t>(h.width), static_cast<std::uint64_t>(height), error))
        return false;
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    if (rle) {
        // RLE8 goes only with 8 bits and RLE4 only with 4; DecodeRle relies on this for a palette
        // that covers its indices.
        if ((h.compression == kRle8) != (h.bits == 8) || (h.compression == kRle4) != (h.bits == 4))
            return Fail(error, "run-length compression does not match the bit depth");
        if (topDown) return Fail(error, "run-length rows cannot be top-down");
    } else if (h.compression == kBitfields || h.compression == kAlphaBitfields) {
        if (h.bits != 16 && h.bits != 32) return Fail(error, "bit masks on a depth other than 16 or 32");
        if (h.masks[0] == 0 && h.masks[1] == 0 && h.masks[2] == 0) return Fail(error, "empty bit masks");
    } else if (h.compression != kRgb) {
        error = "unsupported BMP: compression " + std::to_string(h.compression) +
                " (only none, RLE8, RLE4 and bit masks are read)";
        return false;
    }
    // Later steps rely on this list: ReadPalette shifts by the depth, and the pixel switch in
    // DecodeRows has no default case.
    switch (h.bits) {
        case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
        default:
            error = "unsupported BMP: " + std::to_string(h.bits) + " bits per pixel";
            return false;
    }
    std::vector<std::array<std::uint8_t, 4>> palette;
    if (!ReadPalette(bytes, h, palette, error)) return false;
    // Pixel rows must exist in the file before the pixels are allocated.
    if (!rle) {
        // Only uncompressed rows have a size that follows from the header; run-length data is
        // checked while it is read.
        const std::uint64_t stride = ((static_cast<std::uint64_t>(h.width) * h.bits + 31) / 32) * 4;
        if (!qm::InBounds(bytes.size(), h.pixelOffset, stride * static_cast<std::uint64_t>(height)))
            return Fail(error, "the pixel rows run past the end of the file");
    }
    RgbaImage image;
    if (!AllocateImage(image, static_cast<std::uint64_t>(h.width), static_cast<std::uint64_t>(height), error))
        return false;
    const bool ok = rle ? DecodeRle(bytes, h, palette, image, error)
                        : DecodeRows(bytes, h, palette, topDown, image, error);
    if (!ok) return false;
    out = std::move(image);
    return true;
}

}  // namespace picture

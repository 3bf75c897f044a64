/*
 * Turns an indexed picture into a complete BMP file in memory. The arguments are checked first,
 * the file size is worked out in 64 bits, and a buffer of that size is filled with headers, colour
 * table and pixel rows. The result moves into the caller's vector only at the end, so a refused
 * picture leaves that vector untouched.
 */
#include "picture/encode.h"

#include "common/bytes.h"

namespace picture {

bool EncodeBmp(const IndexedImage& image, unsigned bits, std::vector<std::uint8_t>& out,
               std::string& error) {
    if ((bits != 4 && bits != 8) || image.palette.empty() || image.palette.size() > (1u << bits) ||
        image.width == 0 || image.height == 0 ||
        image.indices.size() != std::size_t{image.width} * image.height) {
        error = "no indexed picture of that depth to write as BMP";
        return false;
    }
    constexpr std::uint32_t kHeaders = 14 + 40;
    // Rows are padded to whole 4-byte units: 5 pixels at 4 bits make 20 bits, (20 + 31) / 32 = 1
    // unit, so 4 bytes.
    const std::uint64_t stride = ((std::uint64_t{image.width} * bits + 31) / 32) * 4;
    const std::uint64_t paletteBytes = 4 * std::uint64_t{image.palette.size()};
    const std::uint64_t total = kHeaders + paletteBytes + stride * image.height;
    if (total > 0xFFFFFFFFu) {
        error = "the BMP would be larger than 4 GiB";
        return false;
    }
    // The zero fill matters: header fields not stored below, the fourth byte of each colour entry
    // and the row padding stay 0, and 4-bit pixels are ORed in.
    std::vector<std::uint8_t> bmp(static_cast<std::size_t>(total), 0);
    std::uint8_t* p = bmp.data();
    p[0] = 'B';
    p[1] = 'M';
    qm::StoreLe32(p + 2, static_cast<std::uint32_t>(total));
    qm::StoreLe32(p + 10, static_cast<std::uint32_t>(kHeaders + paletteBytes));
    qm::StoreLe32(p + 14, 40);
    qm::StoreLe32(p + 18, image.width);
    qm::StoreLe32(p + 22, image.height);  // positive: rows bottom-up
    qm::StoreLe16(p + 26, 1);
    qm::StoreLe16(p + 28, static_cast<std::uint16_t>(bits));
    qm::StoreLe32(p + 46, static_cast<std::uint32_t>(image.palette.size()));
    for (std::size_t i = 0; i < image.palette.size(); ++i) {
        std::uint8_t* e = p + kHeaders + 4 * i;
        e[0] = image.palette[i].b;
        e[1] = image.palette[i].g;
        e[2] = image.palette[i].r;
    }
    std::uint8_t* pixels = p + kHeaders + paletteBytes;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::uint8_t* row = pixels + (image.height - 1 - y) * stride;
        const std::uint8_t* src = image.indices.data() + std::size_t{y} * image.width;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            if (bits == 8) {
                row[x] = src[x];
            } else {
                // Even x fills the high nibble, odd x the low one: indices 3 and 10 give 0x3A.
                row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | ((x % 2 == 0) ? src[x] << 4 : src[x]));
            }
        }
    }
    out = std::move(bmp);
    return true;
}

}  // namespace picture

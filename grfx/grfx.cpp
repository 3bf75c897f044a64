#include "grfx/grfx.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace grfx {
namespace {

using qm::InBounds;
using qm::StoreLe16;
using qm::StoreLe32;

std::uint64_t GrfxBodySize(std::uint32_t width, std::uint32_t height, std::uint32_t colors) {
    return std::uint64_t{width / 2} * height + 3u * std::uint64_t{colors} + kFixedBytes;
}

}  // namespace

bool BuildGrfxBody(const BmpSource& s, const GrfxConstants& c, std::vector<std::uint8_t>& out) {
    out.clear();
    const std::uint32_t rowBytes = s.width / 2u;
    const std::uint32_t stride = BmpStride4(s.width);
    const std::uint64_t fileSize = s.file.size();
    if (!InBounds(fileSize, s.paletteOffset, 4u * std::uint64_t{s.colors})) return false;
    if (s.height != 0 &&
        !InBounds(fileSize, s.pixelOffset + std::uint64_t{s.height - 1u} * stride, rowBytes))
        return false;
    // 3n + 30 has to fit its 16-bit field.
    if (3u * std::uint32_t{s.colors} + 30u > 0xFFFFu) return false;

    out.assign(static_cast<std::size_t>(GrfxBodySize(s.width, s.height, s.colors)), 0);
    std::uint8_t* p = out.data();
    std::memcpy(p + kMagic, kMagicText.data(), 4);
    StoreLe16(p + kVersion, 0x0101);
    StoreLe16(p + kWord6, 8);
    StoreLe32(p + kDword8, 0);
    StoreLe16(p + kHeaderLength, static_cast<std::uint16_t>(3u * s.colors + 30u));
    StoreLe16(p + kLeft, c.left);
    StoreLe16(p + kTop, c.top);
    StoreLe16(p + kWidth, s.width);
    StoreLe16(p + kHeight, s.height);
    StoreLe16(p + kWord22, c.header22);
    StoreLe16(p + kWord24, static_cast<std::uint16_t>(c.header24));
    StoreLe16(p + kColors, s.colors);
    std::memcpy(p + kMakerTag, c.makerTag.data(), 4);

    // BMP colour entries are blue, green, red, reserved; GRFX keeps red, green, blue in 6 bits.
    const std::uint8_t* palette = s.file.data() + s.paletteOffset;
    for (std::uint32_t i = 0; i < s.colors; ++i) {
        p[kPalette + 3 * i] = static_cast<std::uint8_t>(palette[4 * i + 2] >> 2);
        p[kPalette + 3 * i + 1] = static_cast<std::uint8_t>(palette[4 * i + 1] >> 2);
        p[kPalette + 3 * i + 2] = static_cast<std::uint8_t>(palette[4 * i] >> 2);
    }
    const std::uint32_t tags = kPalette + 3u * s.colors;
    StoreLe16(p + tags, c.tagPrefix);
    std::memcpy(p + tags + 2, c.pixelTag.data(), 4);

    // The BMP's last stored row is the top row.
    std::uint8_t* row = p + tags + 6;
    for (std::uint32_t r = 0; r < s.height; ++r, row += rowBytes) {
        const std::uint64_t from = s.pixelOffset + std::uint64_t{s.height - 1u - r} * stride;
        std::memcpy(row, s.file.data() + from, rowBytes);
    }
    return true;
}

bool GrfxToBmp(qm::ByteSpan body, std::vector<std::uint8_t>& out) {
    out.clear();
    const auto width = qm::ReadLe16(body, kWidth);
    const auto height = qm::ReadLe16(body, kHeight);
    const auto colors = qm::ReadLe16(body, kColors);
    if (!width || !height || !colors) return false;
    const std::uint32_t w = *width, h = *height, n = *colors;
    if (GrfxBodySize(w, h, n) > body.size()) return false;

    const std::uint32_t stride = BmpStride4(w);
    const std::uint64_t pixelOffset = kBmpFileHeaderSize + kBmpInfoHeaderSize + 4ull * n;
    const std::uint64_t total = std::uint64_t{stride} * h + pixelOffset;
    if (total > std::numeric_limits<std::uint32_t>::max()) return false;

    out.assign(static_cast<std::size_t>(total), 0);
    std::uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    StoreLe32(p + 2, static_cast<std::uint32_t>(total));
    StoreLe32(p + 10, static_cast<std::uint32_t>(pixelOffset));
    std::uint8_t* info = p + kBmpFileHeaderSize;
    StoreLe32(info + 0, kBmpInfoHeaderSize);
    StoreLe32(info + 4, w);
    StoreLe32(info + 8, h);
    StoreLe16(info + 12, 1);
    StoreLe16(info + 14, 4);
    StoreLe32(info + 32, n == 16 ? 0 : n);  // colours used; the rest stays 0

    std::uint8_t* table = info + kBmpInfoHeaderSize;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* rgb = body.data() + kPalette + 3 * i;
        table[4 * i] = static_cast<std::uint8_t>(rgb[2] << 2);
        table[4 * i + 1] = static_cast<std::uint8_t>(rgb[1] << 2);
        table[4 * i + 2] = static_cast<std::uint8_t>(rgb[0] << 2);
    }

    const std::uint32_t rowBytes = w / 2;
    const std::uint8_t* row = body.data() + kFixedBytes + 3u * n;
    for (std::uint32_t r = 0; r < h; ++r, row += rowBytes)
        std::memcpy(p + pixelOffset + std::uint64_t{h - 1 - r} * stride, row, rowBytes);
    return true;
}

}  // namespace grfx

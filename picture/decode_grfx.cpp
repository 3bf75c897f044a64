// GRFX body (layout in grfx/grfx.h): width, height and palette count in the header, n 6-bit
// RGB palette entries at 32, rows of w / 2 bytes (two pixels a byte, high nibble left) from
// 38 + 3n, top row first.
#include "grfx/grfx.h"
#include "picture/decode.h"

namespace picture {

bool DecodeGrfx(qm::ByteSpan bytes, RgbaImage& out, std::string& error) {
    const auto width = qm::ReadLe16(bytes, grfx::kWidth);
    const auto height = qm::ReadLe16(bytes, grfx::kHeight);
    const auto colors = qm::ReadLe16(bytes, grfx::kColors);
    if (!width || !height || !colors) {
        error = "damaged GRFX: the body ends inside its header";
        return false;
    }
    if (*colors > 16) {
        error = "damaged GRFX: more than 16 palette entries";
        return false;
    }
    const std::size_t rowBytes = *width / 2u;
    const std::size_t pixelStart = grfx::kFixedBytes + 3u * *colors;
    if (!qm::InBounds(bytes.size(), pixelStart, std::uint64_t{rowBytes} * *height)) {
        error = "damaged GRFX: the pixel rows run past the end of the body";
        return false;
    }
    RgbaImage image;
    if (!AllocateImage(image, *width, *height, error)) return false;
    std::array<std::array<std::uint8_t, 4>, 16> palette{};
    for (auto& c : palette) c = {0, 0, 0, 0xFF};
    for (std::size_t i = 0; i < *colors; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            const unsigned v = bytes[grfx::kPalette + 3 * i + k] & 0x3Fu;
            palette[i][k] = static_cast<std::uint8_t>((v << 2) | (v >> 4));
        }
    }
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = bytes.data() + pixelStart + y * rowBytes;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // An odd width's last pixel has no byte in the row; it shows entry 0.
            const unsigned index = x / 2 < rowBytes ? ((x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0Fu) : 0;
            const auto& c = palette[index];
            std::copy(c.begin(), c.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(image.Offset(x, y)));
        }
    }
    out = std::move(image);
    return true;
}

}  // namespace picture

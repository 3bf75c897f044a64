#include "app/logo_preview.h"

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "grfx/grfx.h"
#include "logo/rom_info.h"
#include "picture/decode.h"
#include "picture/picture_format.h"
#include "romlib/romlib.h"

namespace {

// Pictures larger than any logo module could hold are not read for a preview.
constexpr std::uintmax_t kMaxPreviewFile = 64u << 20;

// Packs red, green and blue into one 24-bit key and leaves alpha out, so pixels that differ only
// in alpha count as one colour.
std::size_t CountColours(const picture::RgbaImage& image) {
    std::unordered_set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        colours.insert(static_cast<std::uint32_t>(image.pixels[i]) << 16 |
                       static_cast<std::uint32_t>(image.pixels[i + 1]) << 8 | image.pixels[i + 2]);
        // The count stops at 65537, which is enough to tell "more than 65536" and keeps the set
        // small for large photographs.
        if (colours.size() > 65536) break;
    }
    return colours.size();
}

bool Fill(const picture::RgbaImage& image, std::string_view format, std::uint8_t type,
          platform::PreviewPicture& out) {
    out = platform::PreviewPicture{};
    out.width = image.width;
    out.height = image.height;
    out.rgba = image.pixels;
    LogoScreen(type, out.screenWidth, out.screenHeight);
    out.caption = std::string(format) + ", " + std::to_string(image.width) + "*" +
                  std::to_string(image.height) + ", " +
                  ColourCountText(CountColours(image));
    return true;
}

// The palette of an indexed BMP (1, 4 or 8 bits a pixel) held whole in `bmp`, 0xRRGGBB each,
// with `mask` applied to every channel; empty for any other file or a palette past its end.
std::vector<std::uint32_t> BmpPalette(qm::ByteSpan bmp, std::uint8_t mask) {
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(bmp[at] | bmp[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return {};
    const std::uint32_t bits = u16(28);
    if (bits != 1 && bits != 4 && bits != 8) return {};
    std::uint32_t count = u32(46);
    if (count == 0 || count > (1u << bits)) count = 1u << bits;
    const std::uint32_t infoSize = u32(14);
    if (infoSize < 40 || infoSize > 124) return {};
    const std::size_t at = 14 + static_cast<std::size_t>(infoSize);
    if (at + static_cast<std::size_t>(count) * 4 > bmp.size()) return {};
    std::vector<std::uint32_t> colours;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t e = at + static_cast<std::size_t>(i) * 4;
        colours.push_back(static_cast<std::uint32_t>(bmp[e + 2] & mask) << 16 |
                          static_cast<std::uint32_t>(bmp[e + 1] & mask) << 8 | (bmp[e] & mask));
    }
    return colours;
}

}  // namespace

bool ReadPictureFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    return RomReadWholeFile(path.c_str(), bytes, kMaxPreviewFile) == RomFileRead::kOk;
}

void LogoScreen(std::uint8_t type, std::uint32_t& width, std::uint32_t& height) {
    width = 640;
    // Any type other than the small logo gets the full-screen height.
    height = type == LOGO_TYPE_SMALL ? 80 : 480;
}

bool PreviewOfLogo(qm::ByteSpan body, std::uint8_t type, platform::PreviewPicture& out) {
    out = platform::PreviewPicture{};
    const picture::Format format = picture::SniffFormat(body);
    picture::RgbaImage image;
    std::string error;
    if (format == picture::Format::kGrfx) {
        // As Save image writes it: the 16-colour BMP of the GRFX body.
        std::vector<std::uint8_t> bmp;
        if (!grfx::GrfxToBmp(body, bmp) || !picture::DecodePicture(bmp, image, error)) return false;
        Fill(image, picture::FormatName(format), type, out);
        out.palette = BmpPalette(bmp, 0xFF);
        return true;
    } else if (format == picture::Format::kUnknown || !picture::DecodePicture(body, image, error)) {
        return false;
    }
    Fill(image, picture::FormatName(format), type, out);
    if (format == picture::Format::kBmp) out.palette = BmpPalette(body, 0xFF);
    return true;
}

bool PreviewOfPicture(const std::string& path, std::uint8_t type, bool toGrfx,
                      platform::PreviewPicture& out) {
    out = platform::PreviewPicture{};
    std::vector<std::uint8_t> bytes;
    if (!ReadPictureFile(path, bytes)) return false;

    const picture::Format format = picture::SniffFormat(bytes);
    picture::RgbaImage image;
    std::string error;
    if (format == picture::Format::kUnknown || !picture::DecodePicture(bytes, image, error))
        return false;
    std::string_view name = picture::FormatName(format);
    const bool fourBit = format == picture::Format::kBmp && bytes.size() > 29 && bytes[28] == 4 &&
                         bytes[29] == 0;
    if (fourBit && toGrfx) {
        // GRFX keeps six bits of each colour of the palette.
        for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                image.pixels[i + c] = static_cast<std::uint8_t>(image.pixels[i + c] & 0xFC);
        name = "GRFX";
    }
    Fill(image, name, type, out);
    if (format == picture::Format::kBmp) out.palette = BmpPalette(bytes, fourBit && toGrfx ? 0xFC : 0xFF);
    return true;
}

/*
 * Turns logo bytes, from a ROM body or from a picture file, into the RGBA picture and caption that
 * the preview pane draws. Both paths recognise the format from the bytes, decode them and end in
 * Fill, which sets size, pixels, screen and caption together. They differ in where the bytes come
 * from and in what happens to the pixels before Fill. Each clears its output first, so a failed
 * call cannot leave the picture of an earlier one.
 */
#include "app/logo_preview.h"

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "logo/grfx.h"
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
          UiLanguage language, platform::PreviewPicture& out) {
    out = platform::PreviewPicture{};
    out.width = image.width;
    out.height = image.height;
    out.rgba = image.pixels;
    LogoScreen(type, out.screenWidth, out.screenHeight);
    out.caption = std::string(format) + ", " + std::to_string(image.width) + "*" +
                  std::to_string(image.height) + ", " +
                  ColourCountText(language, CountColours(image));
    return true;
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

bool PreviewOfLogo(qm::ByteSpan body, std::uint8_t type, platform::PreviewPicture& out,
                   UiLanguage language) {
    out = platform::PreviewPicture{};
    const picture::Format format = picture::SniffFormat(body);
    picture::RgbaImage image;
    std::string error;
    if (format == picture::Format::kGrfx) {
        // As Save image writes it: the 16-colour BMP of the GRFX body.
        std::vector<std::uint8_t> bmp;
        if (!grfx::GrfxToBmp(body, bmp) || !picture::DecodePicture(bmp, image, error)) return false;
    } else if (format == picture::Format::kUnknown || !picture::DecodePicture(body, image, error)) {
        return false;
    }
    return Fill(image, picture::FormatName(format), type, language, out);
}

bool PreviewOfPicture(const std::string& path, std::uint8_t type, bool toGrfx,
                      platform::PreviewPicture& out, UiLanguage language) {
    out = platform::PreviewPicture{};
    std::vector<std::uint8_t> bytes;
    if (!ReadPictureFile(path, bytes)) return false;

    const picture::Format format = picture::SniffFormat(bytes);
    picture::RgbaImage image;
    std::string error;
    if (format == picture::Format::kUnknown || !picture::DecodePicture(bytes, image, error))
        return false;
    std::string_view name = picture::FormatName(format);
    // Bytes 28 and 29 of a BMP hold its bits per pixel, low byte first, so 4 then 0 means 16
    // colours. The size test comes first because both bytes are read.
    const bool fourBit = format == picture::Format::kBmp && bytes.size() > 29 && bytes[28] == 4 &&
                         bytes[29] == 0;
    if (fourBit && toGrfx) {
        // GRFX keeps six bits of each colour of the palette.
        for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                image.pixels[i + c] = static_cast<std::uint8_t>(image.pixels[i + c] & 0xFC);
        name = "GRFX";
    }
    return Fill(image, name, type, language, out);
}

#include "cli/cli_picture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "cli/cli_files.h"
#include "cli/cli_parse.h"
#include "logo/logo_check.h"
#include "logo/rom_info.h"
#include "picture/decode.h"
#include "picture/encode.h"
#include "picture/picture_format.h"
#include "romlib/romlib.h"
#include "platform/headless_message_box.h"

namespace cli {
namespace {

bool ReadPicture(const std::string& file, std::vector<std::uint8_t>& bytes, std::string& error) {
    const std::string path = ShownName(file);
    switch (RomReadWholeFile(file.c_str(), bytes, kMaxPictureFileSize)) {
        case RomFileRead::kOk:
            return true;
        case RomFileRead::kEmpty:
            error = path + ": the file is empty";
            return false;
        case RomFileRead::kOpenFailed:
            error = path + (::access(file.c_str(), F_OK) != 0           ? ": no such file"
                            : OpenProblem(file) == ", not a regular file" ? ": not a regular file"
                                                                           : ": cannot open the file");
            return false;
        case RomFileRead::kTooLarge:
            error = path + ": larger than 64 MiB; not read";
            return false;
        case RomFileRead::kReadFailed:
            break;
    }
    error = path + ": read error";
    return false;
}

}  // namespace

void AddConvertOptions(CLI::App* app, ConvertWords* words) {
    app->add_option("--as", words->as,
                    "grfx: a 16-colour BMP, made GRFX when it goes in (the default);\n"
                    "bmp256: a 256-colour BMP of 640x480; jpeg: a baseline JPEG of 640x480,\n"
                    "800x600 or 1024x768 (both for the full-screen logo only)")
        ->option_text("grfx|bmp256|jpeg")
        ->check(OneOf({kAsWords[0], kAsWords[1], kAsWords[2]}));
    app->add_option("--fit", words->fit,
                    "letterbox: all of the picture, bars of background (the default);\n"
                    "crop: fill the logo, cut what sticks out; stretch: fill it, distorted")
        ->option_text("letterbox|crop|stretch")
        ->check(OneOf({kFitWords[0], kFitWords[1], kFitWords[2]}));
    app->add_option("--background", words->background,
                    "colour of the bars and behind transparency: #RRGGBB, #RGB, or black\n"
                    "(the default), white, grey, red, green, blue")
        ->option_text("COLOR");
    app->add_option("--size", words->size,
                    "the size of an --as jpeg picture: 640x480, 800x600 or 1024x768 (by default\n"
                    "the largest the picture fills without being enlarged)")
        ->option_text("WxH")
        ->check(OneOf({kSizeWords[0], kSizeWords[1], kSizeWords[2]}));
    app->add_option("--content", words->content,
                    "what the picture is: photo (resized in linear light, its brightness kept;\n"
                    "dithered), artwork (resized in sRGB, strokes and text as heavy as drawn; no\n"
                    "dithering) or auto (told from the picture: flat fields are artwork; the\n"
                    "default)")
        ->option_text("auto|photo|artwork")
        ->check(OneOf({kContentWords[0], kContentWords[1], kContentWords[2]}));
    app->add_flag("--no-dither", words->noDither,
                  "no error diffusion for a photo either (artwork never has it)");
}

std::optional<std::string> ParseConvertWords(const ConvertWords& words, std::uint8_t type,
                                             picture::ConvertOptions& out) {
    picture::ConvertOptions options;
    options.kind = type == LOGO_TYPE_OEM ? picture::LogoKind::kOem : picture::LogoKind::kSmall;
    if (!words.as.empty()) {
        const auto as = picture::ParseTarget(words.as);
        if (!as) return "--as takes grfx, bmp256 or jpeg, not '" + words.as + "'";
        options.as = *as;
    }
    if (options.kind == picture::LogoKind::kSmall && options.as != picture::Target::kGrfx)
        return "the small logo takes only a 16-colour picture (--as grfx)";
    if (!words.fit.empty()) {
        const auto fit = picture::ParseFit(words.fit);
        if (!fit) return "--fit takes letterbox, crop or stretch, not '" + words.fit + "'";
        options.fit = *fit;
    }
    if (!words.background.empty()) {
        const auto colour = picture::ParseColor(words.background);
        if (!colour)
            return "--background takes #RRGGBB, #RGB or black, white, grey, red, green, blue, not '" +
                   words.background + "'";
        options.background = *colour;
    }
    if (!words.size.empty()) {
        if (options.as != picture::Target::kJpeg)
            return "--size goes with --as jpeg (the other pictures are always " +
                   std::string(options.kind == picture::LogoKind::kSmall ? "640x80" : "640x480") +
                   ")";
        if (!picture::ParseJpegSize(words.size, options.jpegWidth, options.jpegHeight))
            return "--size takes 640x480, 800x600 or 1024x768, not '" + words.size + "'";
    }
    if (!words.content.empty()) options.content = *picture::ParseContent(words.content);
    options.dither = !words.noDither;
    out = options;
    return std::nullopt;
}

bool ConvertPictureAt(const std::string& path, const picture::ConvertOptions& options,
                      picture::ConvertedPicture& out, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadPicture(path, bytes, error)) return false;
    std::string why;
    if (!picture::ConvertPictureFile(bytes, options, out, why)) {
        error = ShownName(path) + ": " + why;
        return false;
    }
    return true;
}

std::string WriteTemporaryPicture(const picture::ConvertedPicture& converted, std::string& error) {
    const std::string name = PrivateFile("converted" + converted.extension);
    if (name.empty()) {
        error = "no temporary folder for the converted picture";
        return {};
    }
    if (RomWriteFile(name.c_str(), converted.bytes.data(),
                     static_cast<std::uint32_t>(converted.bytes.size())) != rom_status::kOk) {
        error = name + ": cannot write the converted picture";
        return {};
    }
    return name;
}

std::optional<std::string> OutputNameProblem(const std::string& out,
                                             const picture::ConvertOptions& options) {
    if (out == "-") return std::nullopt;
    // The lower-case copy serves only the comparison; the message quotes the name as it was typed.
    std::string lower = out;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto endsWith = [&](std::string_view tail) {
        return lower.size() >= tail.size() &&
               lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
    };
    const bool jpeg = options.as == picture::Target::kJpeg;
    // "Logo.BMP" passes for any target but JPEG, while "logo.jpg" passes only for JPEG.
    if (jpeg ? endsWith(".jpg") || endsWith(".jpeg") : endsWith(".bmp")) return std::nullopt;
    return std::string("-o takes a name ending in ") + (jpeg ? ".jpg" : ".bmp") +
           " for this picture, not '" + out + "'";
}

bool WantsPng(const std::string& path) {
    // Without this test a path of 3 characters would make the subtraction below wrap round, and
    // substr would throw.
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

bool LogoToPng(qm::ByteSpan body, std::vector<std::uint8_t>& png, std::string& error) {
    picture::RgbaImage image;
    // Decoding to RGBA first makes the PNG independent of the logo's format; whichever step fails
    // sets error.
    if (!picture::DecodePicture(body, image, error)) return false;
    return picture::EncodePng(image, png, error);
}

}  // namespace cli

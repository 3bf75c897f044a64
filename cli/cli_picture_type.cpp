#include "cli/cli_picture_type.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cli/cli_common.h"
#include "cli/cli_files.h"
#include "logo/rom_info.h"
#include "picture/picture_format.h"
#include "romlib/rom_temp_names.h"

namespace cli {
namespace {

// The lower-case extension of the file name in `path`, without the dot; empty when none.
std::string Extension(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The picture kind a file name's extension says; kUnknown when it says none.
picture::Format FormatOfExtension(const std::string& ext) {
    if (ext == "bmp" || ext == "dib") return picture::Format::kBmp;
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return picture::Format::kJpeg;
    if (ext == "pcx") return picture::Format::kPcx;
    if (ext == "png") return picture::Format::kPng;
    if (ext == "grfx" || ext == "grf") return picture::Format::kGrfx;
    if (ext == "gif") return picture::Format::kGif;
    if (ext == "webp") return picture::Format::kWebp;
    if (ext == "tif" || ext == "tiff") return picture::Format::kTiff;
    return picture::Format::kUnknown;
}

// The ending the controller classifies a new picture by.
const char* ControllerEnding(picture::Format format) {
    switch (format) {
        case picture::Format::kBmp: return "bmp";
        case picture::Format::kJpeg: return "jpg";
        case picture::Format::kPcx: return "pcx";
        default: return nullptr;
    }
}

std::string LowerTail(const std::string& path, std::size_t count) {
    std::string tail = path.size() > count ? path.substr(path.size() - count) : path;
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail;
}

}  // namespace

std::optional<std::string> PictureForController(const std::string& picture, const std::string& name) {
    const std::vector<std::uint8_t> head = ReadFileHead(picture, 64);
    // A file that cannot be read goes on as it is: the controller reports it.
    const picture::Format content = picture::SniffFormat(head);
    const picture::Format named = FormatOfExtension(Extension(name));
    if (content != picture::Format::kUnknown && named != picture::Format::kUnknown &&
        content != named) {
        Fail(name, "the name says " + std::string(picture::FormatName(named)) +
                       " but the content is " + std::string(picture::FormatName(content)) +
                       "; nothing written (rename it, or --convert reads it as it is)");
        return std::nullopt;
    }
    const picture::Format format = content != picture::Format::kUnknown ? content : named;
    const char* ending = ControllerEnding(format);
    // A picture of no logo kind (PNG, GRFX, unknown) goes to the controller as it is: its
    // check refuses it with its own message.
    if (ending == nullptr) return picture;
    if (LowerTail(picture, 3) == ending) return picture;
    // The controller knows the type by the name's last three letters: give it a name with them.
    const std::string link = PrivateFile(std::string("picture.") + ending);
    if (link.empty()) return picture;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::absolute(picture, ec);
    if (ec) return picture;
    RomWithoutInterruption([&] {
        std::filesystem::remove(link, ec);
        std::filesystem::create_symlink(target, link, ec);
    });
    if (ec) return picture;
    Detail(name + ": read as " + std::string(picture::FormatName(format)) + " from its content");
    return link;
}

std::optional<std::string> SaveNameProblem(const std::string& out, std::uint8_t format) {
    const std::string ext = Extension(out);
    const picture::Format named = FormatOfExtension(ext);
    if (named == picture::Format::kUnknown) return std::nullopt;
    // A GRFX logo is saved as a 16-colour BMP; the others as they are stored.
    picture::Format saved = picture::Format::kUnknown;
    const char* right = nullptr;
    switch (format) {
        case LOGO_GRFX:
        case LOGO_BMP:
        case LOGO_BMP16: saved = picture::Format::kBmp; right = ".bmp"; break;
        case LOGO_JPEG: saved = picture::Format::kJpeg; right = ".jpg"; break;
        case LOGO_PCX: saved = picture::Format::kPcx; right = ".pcx"; break;
        default: return std::nullopt;
    }
    if (named == saved) return std::nullopt;
    return out + ": the logo is saved as " + std::string(picture::FormatName(saved)) +
           ", not " + std::string(picture::FormatName(named)) + "; name the file with " + right +
           "; nothing written";
}

}  // namespace cli

// The picture side of quilmark-cli: converting any picture into one the logo checks take
// (convert, replace --convert), the hint that --convert would take a refused picture, and
// writing a logo as a PNG (save-logo -o x.png).
#pragma once

#include <optional>
#include <string>

#include "app/ccl.h"
#include "common/bytes.h"
#include "picture/convert.h"

namespace CLI {
class App;
}

namespace cli {

// Picture files longer than this are not read.
inline constexpr std::uint64_t kMaxPictureFileSize = 64ull << 20;

// The words of the convert options as given on the command line (empty: not given).
struct ConvertWords {
    std::string as, fit, background, size, content;
    bool noDither = false;
    bool Given() const {
        return !as.empty() || !fit.empty() || !background.empty() || !size.empty() ||
               !content.empty() || noDither;
    }
};

// The words --as, --fit, --background and --size take (completion and the nearest-word hint).
inline constexpr const char* kAsWords[] = {"grfx", "bmp256", "jpeg"};
inline constexpr const char* kFitWords[] = {"letterbox", "crop", "stretch"};
inline constexpr const char* kBackgroundWords[] = {"black", "white", "grey", "red", "green", "blue"};
inline constexpr const char* kSizeWords[] = {"640x480", "800x600", "1024x768"};
inline constexpr const char* kContentWords[] = {"auto", "photo", "artwork"};

// Declares --as, --fit, --background, --size, --content and --no-dither on `app` (convert,
// replace --convert).
void AddConvertOptions(CLI::App* app, ConvertWords* words);

// Turns the option words into options for the logo of module type `type`. Nothing on success,
// otherwise the usage error.
std::optional<std::string> ParseConvertWords(const ConvertWords& words, std::uint8_t type,
                                             picture::ConvertOptions& out);

// Reads the picture at `path` (at most kMaxPictureFileSize bytes), decodes and converts it.
// False with one line in `error` that starts with the path.
bool ConvertPictureAt(const std::string& path, const picture::ConvertOptions& options,
                      picture::ConvertedPicture& out, std::string& error);

// Writes `converted` to a file in the private temporary folder, named with its extension
// (the controller tells a picture's type by its name). Empty on failure, with `error` set.
std::string WriteTemporaryPicture(const picture::ConvertedPicture& converted, std::string& error);

// The usage error when `out` is not named for the picture `options` make (replace tells a
// picture's type by its name: .bmp, or .jpg/.jpeg for JPEG); "-" (standard output) is fine.
std::optional<std::string> OutputNameProblem(const std::string& out,
                                             const picture::ConvertOptions& options);

// True when `path` ends in ".png" (any case): save-logo writes a PNG then.
bool WantsPng(const std::string& path);

// The logo body `body` (GRFX, BMP, PCX or JPEG) decoded and encoded as PNG.
bool LogoToPng(qm::ByteSpan body, std::vector<std::uint8_t>& png, std::string& error);

}  // namespace cli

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
    std::string as, fit, background;
    bool noDither = false;
    bool Given() const { return !as.empty() || !fit.empty() || !background.empty() || noDither; }
};

// Declares --as, --fit, --background and --no-dither on `app` (convert, replace --convert).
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

// After a failed replace: true when it was the new picture that the checks refused (its type,
// its fields, or a size warning not answered OK), not the ROM or the rebuild. The checks run
// again without showing anything; a warning is answered as the command answered it.
bool PictureRefused(const CCL& controller, const std::string& picture, std::uint8_t type,
                    bool assumeYes);

// True when the picture at `path` is of a kind --convert reads, told from its first bytes alone
// (nothing is decoded, so the hint costs no memory whatever the picture's size).
bool ConvertWouldTake(const std::string& path);

// The line that says so.
std::string ConvertHint(const std::string& path);

// True when `path` ends in ".png" (any case): save-logo writes a PNG then.
bool WantsPng(const std::string& path);

// The logo body `body` (GRFX, BMP, PCX or JPEG) decoded and encoded as PNG.
bool LogoToPng(qm::ByteSpan body, std::vector<std::uint8_t>& png, std::string& error);

}  // namespace cli

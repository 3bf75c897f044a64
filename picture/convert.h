// Turning any picture into one the logo checks take for a logo kind, and the preview of what
// the ROM will show:
//
//   as grfx    a 4-bit BMP of the logo's size with at most 16 colours (converted to GRFX when
//              it goes in): 640x480 for the full-screen logo, 640x80 for the small one
//   as bmp256  an 8-bit BMP of 640x480 with at most 256 colours (full-screen logo only)
//   as jpeg    a baseline JPEG of 640x480, 800x600 or 1024x768 (full-screen logo only): the
//              size asked for, or else the largest of these the source fills without being
//              enlarged
//
// Palettes are found at the firmware's 6-bit precision (picture/quantise.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "picture/image.h"
#include "picture/resize.h"

namespace picture {

enum class LogoKind : std::uint8_t { kOem, kSmall };
enum class Target : std::uint8_t { kGrfx, kBmp256, kJpeg };

// "grfx", "bmp256", "jpeg".
std::optional<Target> ParseTarget(std::string_view text);

struct ConvertOptions {
    LogoKind kind = LogoKind::kOem;
    Target as = Target::kGrfx;
    Fit fit = Fit::kLetterbox;
    Rgb background{0, 0, 0};
    bool dither = true;
    // Photo or flat artwork (picture/resize.h): artwork is resized in sRGB and quantised
    // without error diffusion, whatever `dither` says; a photo in linear light, dithered.
    Content content = Content::kAuto;
    // The JPEG's size (0 x 0: chosen from the source); one of the three the checks take.
    std::uint32_t jpegWidth = 0, jpegHeight = 0;
};

// "640x480", "800x600" or "1024x768": the sizes a JPEG logo may have. False for any other text.
bool ParseJpegSize(std::string_view text, std::uint32_t& width, std::uint32_t& height);

struct ConvertedPicture {
    std::vector<std::uint8_t> bytes;  // the picture file replace puts in
    std::string extension;            // ".bmp" or ".jpg": what the file should be named
    RgbaImage preview;                // the pixels the ROM shows (6-bit palette spread, or the
                                      // decoded JPEG)
};

// The logo's size for `kind` and `as`, given the source's size (it only matters for JPEG).
void TargetSize(const ConvertOptions& options, std::uint32_t sourceWidth,
                std::uint32_t sourceHeight, std::uint32_t& width, std::uint32_t& height);

// Converts a decoded picture. False with `error` for a combination the logo kind does not take
// (the small logo takes only --as grfx) or when a step fails.
bool ConvertPicture(const RgbaImage& source, const ConvertOptions& options, ConvertedPicture& out,
                    std::string& error);

// Decodes the picture file `bytes` (any format picture/decode.h reads) and converts it.
bool ConvertPictureFile(qm::ByteSpan bytes, const ConvertOptions& options, ConvertedPicture& out,
                        std::string& error);

}  // namespace picture

#include "picture/convert.h"

#include "picture/decode.h"
#include "picture/encode.h"
#include "picture/quantise.h"
#include "picture/resize.h"

namespace picture {
namespace {

constexpr int kJpegQuality = 92;

struct Size { std::uint32_t width, height; };
// Largest first, because TargetSize takes the first one the source fills.
constexpr Size kJpegSizes[] = {{1024, 768}, {800, 600}, {640, 480}};

}  // namespace

std::optional<Target> ParseTarget(std::string_view text) {
    if (text == "grfx") return Target::kGrfx;
    if (text == "bmp256") return Target::kBmp256;
    if (text == "jpeg") return Target::kJpeg;
    return std::nullopt;
}

bool ParseJpegSize(std::string_view text, std::uint32_t& width, std::uint32_t& height) {
    for (const Size& s : kJpegSizes) {
        if (text == std::to_string(s.width) + "x" + std::to_string(s.height)) {
            width = s.width;
            height = s.height;
            return true;
        }
    }
    return false;
}

void TargetSize(const ConvertOptions& options, std::uint32_t sourceWidth,
                std::uint32_t sourceHeight, std::uint32_t& width, std::uint32_t& height) {
    width = 640;
    height = options.kind == LogoKind::kSmall ? 80 : 480;
    if (options.kind == LogoKind::kSmall || options.as != Target::kJpeg) return;
    if (options.jpegWidth != 0) {
        width = options.jpegWidth;
        height = options.jpegHeight;
        return;
    }
    for (const Size& s : kJpegSizes) {
        // Letterbox and stretch fill the frame along one side at least, crop along both.
        const bool fills = options.fit == Fit::kCrop
                               ? sourceWidth >= s.width && sourceHeight >= s.height
                               : sourceWidth >= s.width || sourceHeight >= s.height;
        if (fills) {
            width = s.width;
            height = s.height;
            return;
        }
    }
}

bool ConvertPicture(const RgbaImage& source, const ConvertOptions& options, ConvertedPicture& out,
                    std::string& error) {
    if (options.kind == LogoKind::kSmall && options.as != Target::kGrfx) {
        error = "the small logo takes only a 16-colour picture (--as grfx)";
        return false;
    }
    std::uint32_t width = 0, height = 0;
    TargetSize(options, source.width, source.height, width, height);
    // Flat artwork is resized in sRGB and quantised without error diffusion: its flat fields
    // take the palette's colours as they are, and its edges stay clean.
    const bool artwork = options.content == Content::kArtwork ||
                         (options.content == Content::kAuto && LooksLikeArtwork(source));
    RgbaImage fitted;
    if (!FitPicture(source, width, height, options.fit, options.background, fitted, error,
                    artwork ? Content::kArtwork : Content::kPhoto))
        return false;
    ConvertedPicture result;
    if (options.as == Target::kJpeg) {
        if (!EncodeJpeg(fitted, kJpegQuality, result.bytes, error)) return false;
        if (!DecodeJpeg(result.bytes, result.preview, error)) return false;
        result.extension = ".jpg";
    } else {
        const bool sixteen = options.as == Target::kGrfx;
        IndexedImage indexed;
        if (!Quantise(fitted, sixteen ? 16 : 256, options.dither && !artwork, indexed, error))
            return false;
        if (!EncodeBmp(indexed, sixteen ? 4 : 8, result.bytes, error)) return false;
        result.preview = ToRgba(indexed);
        result.extension = ".bmp";
    }
    out = std::move(result);
    return true;
}

bool ConvertPictureFile(qm::ByteSpan bytes, const ConvertOptions& options, ConvertedPicture& out,
                        std::string& error) {
    // The decoder may scale a large JPEG down while it decodes, as long as the result still
    // covers the logo in both directions (then the resizer does the rest).
    ConvertOptions probe = options;
    std::uint32_t width = 0, height = 0;
    TargetSize(probe, 1024, 768, width, height);  // the largest size any target can have
    RgbaImage source;
    if (!DecodePicture(bytes, source, error, DecodeHint{width, height})) return false;
    // Transparency is put onto the background here, in the decoded picture itself, as the
    // resize would do in a copy of it (a second picture of up to 160 MB).
    FlattenOnto(source, options.background);
    return ConvertPicture(source, options, out, error);
}

}  // namespace picture

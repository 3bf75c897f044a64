/*
 * Scales a picture into a fixed-size opaque canvas, and reads the options that steer this from
 * text. The fitting step validates the source, fills a canvas with the background, blends away any
 * transparency, works out which part of the source goes to which rectangle, and hands both to stb.
 * The blending and the choice of colour space must come before the scaling, because stb is told to
 * expect finished, opaque pixels. The only shared state is a lookup table that is built once and
 * then just read.
 */
#include "picture/resize.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <unordered_set>

#include <stb/stb_image_resize.h>

namespace picture {
namespace {

// Flat artwork, anti-aliased text included, has a few hundred colours; a photo, even a smooth
// one stored as JPEG, has tens of thousands.
constexpr std::size_t kArtworkColours = 1024;

// The sRGB curve for 0..1: a straight piece near black, a power above it. For example 0.5 becomes
// about 0.214, and LinearToSrgb turns that back into 0.5.
float SrgbToLinear(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
float LinearToSrgb(float v) {
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

const std::array<float, 256>& LinearTable() {
    // Built on the first call; C++ makes the initialisation of a local static safe between
    // threads. With 256 entries, any 8-bit value is a valid index.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = SrgbToLinear(static_cast<float>(i) / 255.0f);
        return t;
    }();
    return table;
}

std::uint8_t ToSrgb8(float linear) {
    // The cast cuts off the fraction, so adding 0.5 makes it round: 186.7 becomes 187.2 and then
    // 187. White comes to about 255.5, which the second clamp brings back into range.
    const float v = LinearToSrgb(std::clamp(linear, 0.0f, 1.0f)) * 255.0f + 0.5f;
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Fit> ParseFit(std::string_view text) {
    if (text == "letterbox") return Fit::kLetterbox;
    if (text == "crop") return Fit::kCrop;
    if (text == "stretch") return Fit::kStretch;
    return std::nullopt;
}

std::optional<Content> ParseContent(std::string_view text) {
    if (text == "auto") return Content::kAuto;
    if (text == "photo") return Content::kPhoto;
    if (text == "artwork") return Content::kArtwork;
    return std::nullopt;
}

bool LooksLikeArtwork(const RgbaImage& image) {
    // A picture one pixel wide has no neighbouring pairs, and the test at the end would accept it
    // with 0 >= 0. The size check keeps the row pointers below inside the buffer.
    if (image.width < 2 || image.height == 0 || image.pixels.size() < image.RowBytes() * image.height)
        return false;
    // Every fourth row is enough to tell.
    std::uint64_t pairs = 0, equal = 0;
    std::unordered_set<std::uint32_t> colours;
    for (std::uint32_t y = 0; y < image.height; y += 4) {
        const std::uint8_t* p = &image.pixels[image.Offset(0, y)];
        for (std::uint32_t x = 0; x + 1 < image.width; ++x, p += 4) {
            ++pairs;
            equal += p[0] == p[4] && p[1] == p[5] && p[2] == p[6] && p[3] == p[7];
            // The set stops growing at 1025 entries, which is enough to fail the limit, so a photo
            // with very many colours does not fill memory.
            if (colours.size() <= kArtworkColours)
                colours.insert(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                               std::uint32_t{p[3]} << 24);
        }
    }
    // Doubling the count tests for one half without a division. A 640x480 picture gives 120 rows
    // of 639 pairs, 76680 in all, so 38340 equal pairs are enough.
    return 2 * equal >= pairs && colours.size() <= kArtworkColours;
}

std::optional<Rgb> ParseColor(std::string_view text) {
    struct Named { std::string_view name; Rgb rgb; };
    static constexpr Named kNames[] = {
        {"black", {0, 0, 0}},        {"white", {255, 255, 255}}, {"grey", {128, 128, 128}},
        {"gray", {128, 128, 128}},   {"red", {255, 0, 0}},       {"green", {0, 128, 0}},
        {"blue", {0, 0, 255}},
    };
    // Names match exactly and in lower case, and before a '#' is removed, so "#red" is not a
    // colour. Hex digits may be in either case.
    for (const auto& n : kNames)
        if (text == n.name) return n.rgb;
    if (!text.empty() && text[0] == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 3) return std::nullopt;
    std::array<int, 6> d{};
    // The length is already known to be 3 or 6, so the index stays inside the array. HexDigit's -1
    // rejects the whole text.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((d[i] = HexDigit(text[i])) < 0) return std::nullopt;
    // Multiplying by 17 repeats the digit, as 17 is 16 + 1: F gives 255 and 8 gives 136, which is
    // 0x88.
    if (text.size() == 3)
        return Rgb{static_cast<std::uint8_t>(d[0] * 17), static_cast<std::uint8_t>(d[1] * 17),
                   static_cast<std::uint8_t>(d[2] * 17)};
    return Rgb{static_cast<std::uint8_t>(d[0] * 16 + d[1]), static_cast<std::uint8_t>(d[2] * 16 + d[3]),
               static_cast<std::uint8_t>(d[4] * 16 + d[5])};
}

void FlattenOnto(RgbaImage& image, Rgb background) {
    const auto& lin = LinearTable();
    const std::array<float, 3> bg = {lin[background.r], lin[background.g], lin[background.b]};
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        const std::uint8_t a = image.pixels[i + 3];
        // Opaque pixels keep their exact bytes and skip the conversion to linear light and back.
        if (a == 0xFF) continue;
        const float alpha = static_cast<float>(a) / 255.0f;
        // Black with alpha 128 over white leaves 127/255 of the light, about 0.498, which is
        // stored as 187; mixing the sRGB values directly would give 127.
        for (std::size_t c = 0; c < 3; ++c)
            image.pixels[i + c] = ToSrgb8(alpha * lin[image.pixels[i + c]] + (1.0f - alpha) * bg[c]);
        image.pixels[i + 3] = 0xFF;
    }
}

bool FitPicture(const RgbaImage& source, std::uint32_t width, std::uint32_t height, Fit fit,
                Rgb background, RgbaImage& out, std::string& error, Content content) {
    // The buffer must match the dimensions exactly, because stb gets a bare pointer and trusts the
    // width, height and stride passed with it.
    if (source.width == 0 || source.height == 0 ||
        source.pixels.size() != std::size_t{source.width} * source.height * 4) {
        error = "no picture to resize";
        return false;
    }
    // The work is done in a local canvas that is moved to `out` at the very end, so `out` is
    // unchanged after a failure.
    RgbaImage canvas;
    if (!AllocateImage(canvas, width, height, error)) return false;
    for (std::size_t i = 0; i < canvas.pixels.size(); i += 4) {
        canvas.pixels[i] = background.r;
        canvas.pixels[i + 1] = background.g;
        canvas.pixels[i + 2] = background.b;
    }
    const RgbaImage* input = &source;
    RgbaImage flat;
    // The first pixel that is not opaque causes one copy to be flattened, since `source` is const.
    // A fully opaque picture is read in place and costs no second buffer.
    for (std::size_t i = 3; i < source.pixels.size(); i += 4) {
        if (source.pixels[i] != 0xFF) {
            flat = source;
            FlattenOnto(flat, background);
            input = &flat;
            break;
        }
    }
    const double sw = source.width, sh = source.height;
    // The output rectangle (letterbox) and the source region (crop) in picture units.
    std::uint32_t outW = width, outH = height, outX = 0, outY = 0;
    // Fractions of the source, 0 to 1 on both axes. Stretch keeps these defaults and so maps the
    // whole picture onto the whole canvas.
    double s0 = 0, t0 = 0, s1 = 1, t1 = 1;
    if (fit == Fit::kLetterbox) {
        // The smaller ratio lets both sides fit. 1000x500 into 640x480 gives min(0.64, 0.96), so
        // the output is 640x320 at x 0, y 80.
        const double scale = std::min(width / sw, height / sh);
        // The clamp keeps a very thin picture visible: 10000x1 into 640x480 would round to a
        // height of 0 and gets 1.
        outW = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::lround(sw * scale)), 1, width);
        outH = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::lround(sh * scale)), 1, height);
        outX = (width - outW) / 2;
        outY = (height - outH) / 2;
    } else if (fit == Fit::kCrop) {
        // The larger ratio covers the canvas. 1000x500 into 640x480 gives 0.96, which keeps two
        // thirds of the width, from about 0.167 to 0.833, and the full height.
        const double scale = std::max(width / sw, height / sh);
        const double keepW = width / scale / sw, keepH = height / scale / sh;  // fractions kept
        s0 = (1 - keepW) / 2;
        s1 = s0 + keepW;
        t0 = (1 - keepH) / 2;
        t1 = t0 + keepH;
    }
    const bool artwork =
        content == Content::kArtwork || (content == Content::kAuto && LooksLikeArtwork(*input));
    // Writing starts at the rectangle's corner but steps by the canvas's row size, so the
    // letterbox borders keep their background.
    std::uint8_t* target = canvas.pixels.data() + canvas.Offset(outX, outY);
    const stbir_filter filter = STBIR_FILTER_CATMULLROM;
    const int ok = stbir_resize_region(
        input->pixels.data(), static_cast<int>(input->width), static_cast<int>(input->height),
        static_cast<int>(input->RowBytes()), target, static_cast<int>(outW), static_cast<int>(outH),
        static_cast<int>(canvas.RowBytes()), STBIR_TYPE_UINT8, 4, 3, STBIR_FLAG_ALPHA_PREMULTIPLIED,
        STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, filter, filter,
        // stb's "linear" space takes the values as they are: for artwork, the sRGB values.
        artwork ? STBIR_COLORSPACE_LINEAR : STBIR_COLORSPACE_SRGB, nullptr,
        static_cast<float>(s0), static_cast<float>(t0), static_cast<float>(s1), static_cast<float>(t1));
    if (!ok) {
        error = "the picture could not be resized";
        return false;
    }
    for (std::size_t i = 3; i < canvas.pixels.size(); i += 4) canvas.pixels[i] = 0xFF;
    out = std::move(canvas);
    return true;
}

}  // namespace picture

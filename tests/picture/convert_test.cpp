/*
 * Checks picture conversion from fitting through quantising to encoding, using exact pixels, error
 * bounds and a second decoder. Geometry and light are tested on small pictures built here, whose
 * colours are known in advance; quality and round trips use files from the test data. The peer
 * tests write each result to a temporary file, have PIL read it back and then remove it. Tables of
 * cases drive most tests, so a failure inside a loop usually names its case or prints the error
 * text.
 */
#include <gtest/gtest.h>

#include <string>

#include "logo/logo_check.h"
#include "picture/convert.h"
#include "picture/decode.h"
#include "picture/encode.h"
#include "picture/quantise.h"
#include "picture/resize.h"
#include "platform/headless_message_box.h"
#include "tests/picture/picture_peer.h"

namespace {

using picture::Fit;
using picture::RgbaImage;
using picture::Rgb;
using picturetest::Bytes;
using picturetest::DataPath;
using picturetest::ReadFile;

// In the geometry cases blue is only the background and no source holds it, so a blue pixel there
// can only come from a bar.
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

// A picture whose left `split` columns are `left` and the rest `right`.
RgbaImage TwoColours(std::uint32_t w, std::uint32_t h, std::uint32_t split, Rgb left, Rgb right) {
    RgbaImage image;
    std::string error;
    // EXPECT rather than ASSERT: GoogleTest's ASSERT macros return without a value and so compile
    // only in void functions. The same holds for Decoded.
    EXPECT_TRUE(picture::AllocateImage(image, w, h, error));
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // `split` is the first column of the right colour, so split == w gives a picture of
            // one colour. Alpha is not written here and stays as AllocateImage left it.
            const Rgb& c = x < split ? left : right;
            image.pixels[image.Offset(x, y)] = c.r;
            image.pixels[image.Offset(x, y) + 1] = c.g;
            image.pixels[image.Offset(x, y) + 2] = c.b;
        }
    }
    return image;
}

// Drops alpha, so comparisons made through it say nothing about transparency. x and y must lie
// inside the picture, as the index is not checked.
Rgb At(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t o = image.Offset(x, y);
    return {image.pixels[o], image.pixels[o + 1], image.pixels[o + 2]};
}

RgbaImage Decoded(const std::string& relative) {
    RgbaImage image;
    std::string error;
    EXPECT_TRUE(picture::DecodePicture(ReadFile(DataPath(relative)), image, error)) << error;
    return image;
}

// Each case probes one output pixel. The letterbox sources have one colour, so their probes can
// sit right on an edge: the scale is min(640/200, 480/100) = 3.2, the height 320, the bars (480 -
// 320) / 2 = 80 rows, so row 79 is bar, 80 and 399 are picture and 400 is bar again. The crop and
// stretch sources change colour inside the picture, where resampling may mix the two, so the
// probes beside the split keep 10 columns away from it.
TEST(FitPicture, Geometry) {
    const struct {
        const char* name;
        RgbaImage source;
        Fit fit;
        std::uint32_t x, y;
        Rgb expected;
    } cases[] = {
        // 200x100 in 640x480: 640x320 at y 80, background above and below.
        {"letterbox wide, bar", TwoColours(200, 100, 200, kRed, kRed), Fit::kLetterbox, 320, 79, kBlue},
        {"letterbox wide, picture", TwoColours(200, 100, 200, kRed, kRed), Fit::kLetterbox, 320, 80, kRed},
        {"letterbox wide, low edge", TwoColours(200, 100, 200, kRed, kRed), Fit::kLetterbox, 0, 399, kRed},
        {"letterbox wide, low bar", TwoColours(200, 100, 200, kRed, kRed), Fit::kLetterbox, 0, 400, kBlue},
        // 100x400 in 640x480: 120x480 at x 260.
        {"letterbox tall, bar", TwoColours(100, 400, 100, kRed, kRed), Fit::kLetterbox, 259, 240, kBlue},
        {"letterbox tall, picture", TwoColours(100, 400, 100, kRed, kRed), Fit::kLetterbox, 260, 240, kRed},
        {"letterbox tall, right", TwoColours(100, 400, 100, kRed, kRed), Fit::kLetterbox, 380, 240, kBlue},
        // 1280x480, red up to column 480: crop keeps columns 320..959, so red up to output 160.
        {"crop, left", TwoColours(1280, 480, 480, kRed, kGreen), Fit::kCrop, 150, 240, kRed},
        {"crop, right", TwoColours(1280, 480, 480, kRed, kGreen), Fit::kCrop, 170, 240, kGreen},
        {"crop, edge", TwoColours(1280, 480, 480, kRed, kGreen), Fit::kCrop, 639, 0, kGreen},
        // Stretch: 200x100 half and half fills the logo, the split at 320.
        {"stretch, left", TwoColours(200, 100, 100, kRed, kGreen), Fit::kStretch, 310, 0, kRed},
        {"stretch, right", TwoColours(200, 100, 100, kRed, kGreen), Fit::kStretch, 330, 479, kGreen},
    };
    for (const auto& c : cases) {
        RgbaImage out;
        std::string error;
        ASSERT_TRUE(picture::FitPicture(c.source, 640, 480, c.fit, kBlue, out, error)) << error;
        // The size is asserted before At reads a pixel, because a smaller picture would put the
        // probe outside the buffer.
        ASSERT_EQ(out.width, 640u);
        ASSERT_EQ(out.height, 480u);
        EXPECT_EQ(At(out, c.x, c.y), c.expected) << c.name;
    }
}

// Scaling and blending work on light, not on sRGB codes: black and white averaged give the code
// of half the light (188), not 128.
TEST(FitPicture, WorksInLinearLight) {
    RgbaImage checker;
    std::string error;
    ASSERT_TRUE(picture::AllocateImage(checker, 64, 64, error));
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x)
            for (std::size_t k = 0; k < 3; ++k)
                checker.pixels[checker.Offset(x, y) + k] = ((x + y) % 2) ? 255 : 0;
    // Halving a one-pixel checkerboard puts two black and two white pixels under each output
    // pixel, which is half the light. The sRGB curve turns 0.5 into 1.055 * 0.5^(1/2.4) - 0.055 =
    // 0.735, and 0.735 * 255 is about 188.
    RgbaImage half;
    ASSERT_TRUE(picture::FitPicture(checker, 32, 32, Fit::kStretch, {0, 0, 0}, half, error)) << error;
    EXPECT_NEAR(At(half, 16, 16).g, 188, 2);

    // The same check for blending: white at alpha 128 over black gives 128/255 = 0.502 of the
    // light, again code 188.
    RgbaImage translucent = TwoColours(4, 4, 4, {255, 255, 255}, {255, 255, 255});
    for (std::size_t i = 3; i < translucent.pixels.size(); i += 4) translucent.pixels[i] = 128;
    picture::FlattenOnto(translucent, {0, 0, 0});
    EXPECT_NEAR(At(translucent, 1, 1).r, 188, 1);
    // Index 3 is the alpha of the first pixel: flattening must leave the picture opaque as well as
    // change its colours.
    EXPECT_EQ(translucent.pixels[3], 255);
}

// The # is optional and letter case does not matter. Three digits are each doubled, so #f80 reads
// as ff 88 00, which is 255, 136, 0. Four digits, characters that are not hex and unknown words
// give no value instead of a default.
TEST(ParseOptions, ColoursAndFits) {
    EXPECT_EQ(picture::ParseColor("#ff8000"), (Rgb{255, 128, 0}));
    EXPECT_EQ(picture::ParseColor("FF8000"), (Rgb{255, 128, 0}));
    EXPECT_EQ(picture::ParseColor("#f80"), (Rgb{255, 136, 0}));
    EXPECT_EQ(picture::ParseColor("white"), (Rgb{255, 255, 255}));
    EXPECT_FALSE(picture::ParseColor("#ff80"));
    EXPECT_FALSE(picture::ParseColor("#gg0000"));
    EXPECT_FALSE(picture::ParseColor(""));
    EXPECT_EQ(picture::ParseFit("crop"), Fit::kCrop);
    EXPECT_FALSE(picture::ParseFit("fill"));
    EXPECT_EQ(picture::ParseTarget("bmp256"), picture::Target::kBmp256);
    EXPECT_FALSE(picture::ParseTarget("png"));
}

// The palette holds only intensities that survive the firmware's two-bit drop unchanged, each
// the 6-bit level nearest to what the quantiser found; flat artwork of few colours is off only
// by that rounding, a photograph stays above a floor.
TEST(Quantise, SixBitPaletteAndQuality) {
    // `floor` is the lowest PSNR accepted. The dithered photograph gets a lower one than the plain
    // one, since dithering moves single pixels further from the source to keep the average colour
    // of an area.
    const struct { const char* file; bool dither; double floor; } cases[] = {
        {"convert/flat_text_640x480.png", false, 47},
        {"convert/photo_640x480.png", true, 27.5},
        {"convert/photo_640x480.png", false, 29.5},
    };
    for (const auto& c : cases) {
        const RgbaImage source = Decoded(c.file);
        picture::IndexedImage indexed;
        std::string error;
        ASSERT_TRUE(picture::Quantise(source, 16, c.dither, indexed, error)) << error;
        ASSERT_LE(indexed.palette.size(), 16u);
        for (const Rgb& p : indexed.palette) {
            // Snap6 returning its argument unchanged shows that the entry is already a 6-bit
            // level.
            EXPECT_EQ(picture::Snap6(p.r), p.r);
            EXPECT_EQ(picture::Snap6(p.g), p.g);
            EXPECT_EQ(picture::Snap6(p.b), p.b);
        }
        // The indices are turned back into colours so that the result can be compared with the
        // source pixel by pixel.
        const RgbaImage shown = picture::ToRgba(indexed);
        EXPECT_GE(picturetest::Psnr(shown, source), c.floor) << c.file << (c.dither ? " dithered" : "");
        if (!c.dither) {  // each pixel at most the rounding of one 6-bit step away
            // A floor above 40 picks out the flat artwork, the only case with a tight limit. For
            // the photograph 255 is no limit at all, because two 8-bit values cannot differ by
            // more.
            EXPECT_LE(picturetest::MaxDifference(shown, source), c.floor > 40 ? 2 : 255) << c.file;
        }
    }
}

// Goes through all 256 codes against all 64 levels: the result must itself be a level, and no
// other level may be nearer. A tie may go either way. The conversions to int matter because c is
// unsigned, and a difference below zero would wrap to a huge number.
TEST(Quantise, NearestSixBitLevel) {
    for (unsigned c = 0; c < 256; ++c) {
        const auto n = picture::Nearest6(static_cast<std::uint8_t>(c));
        EXPECT_EQ(picture::Snap6(n), n);
        for (unsigned v = 0; v < 64; ++v)
            EXPECT_LE(std::abs(int{n} - int(c)), std::abs(int{picture::Spread6(v)} - int(c))) << c;
    }
}

// What convert makes passes the logo checks of its kind without a warning, and decodes (by us
// and by PIL) to the preview.
TEST(ConvertPicture, OutputPassesTheLogoChecksAndMatchesThePreview) {
    QM_REQUIRE_PEER(picturetest::HavePil(), "python3-pil");
    const RgbaImage photo = Decoded("convert/photo_640x480.png");
    const struct {
        picture::LogoKind kind;
        picture::Target as;
        LogoFormat code;
        int tolerance;  // the preview of a JPEG is our own decode; PIL may differ by rounding
        std::uint32_t width, height;
        const char* extension;
    } cases[] = {
        {picture::LogoKind::kOem, picture::Target::kGrfx, LOGO_GRFX, 0, 640, 480, ".bmp"},
        {picture::LogoKind::kSmall, picture::Target::kGrfx, LOGO_GRFX, 0, 640, 80, ".bmp"},
        {picture::LogoKind::kOem, picture::Target::kBmp256, LOGO_BMP, 0, 640, 480, ".bmp"},
        {picture::LogoKind::kOem, picture::Target::kJpeg, LOGO_JPEG, 0, 640, 480, ".jpg"},
    };
    for (const auto& c : cases) {
        picture::ConvertOptions options;
        options.kind = c.kind;
        options.as = c.as;
        picture::ConvertedPicture converted;
        std::string error;
        ASSERT_TRUE(picture::ConvertPicture(photo, options, converted, error)) << error;
        EXPECT_EQ(converted.extension, c.extension);
        EXPECT_EQ(converted.preview.width, c.width);
        EXPECT_EQ(converted.preview.height, c.height);

        // The extension brings its own dot. CheckPicture takes a path, so the bytes have to be on
        // disk, and PIL later reads the same file.
        const std::string path = picturetest::TempPath("converted" + converted.extension);
        picturetest::WriteFile(path, converted.bytes);
        platform::HeadlessMessageBox box;
        // A new box for each case keeps the messages of one case out of the next. The scope is
        // declared after the box and so ends before the box is destroyed.
        platform::ScopedMessageBox scope(box);
        CLogo logo;
        // BuildGrfx runs only if the check succeeded, as && stops at the first failure.
        EXPECT_TRUE(platform::ShowOutcome(logo.CheckPicture(
                        path.c_str(), c.code,
                        c.kind == picture::LogoKind::kSmall ? LOGO_TYPE_SMALL : LOGO_TYPE_OEM)) &&
                    logo.BuildGrfx());
        // Success alone is not enough, since a warning can accompany it. The streamed text is
        // evaluated only when the expectation fails, so front() is never called on an empty list.
        EXPECT_TRUE(box.Shown().empty()) << box.Shown().front().request.text;

        RgbaImage ours, pil;
        ASSERT_TRUE(picture::DecodePicture(converted.bytes, ours, error)) << error;
        // No difference is allowed even for the lossy JPEG: the preview has to show what the
        // written bytes decode to, not the picture before encoding.
        EXPECT_EQ(picturetest::MaxDifference(ours, converted.preview), 0);
        ASSERT_TRUE(picturetest::PeerDecode(picturetest::Peer::kPil, path, pil));
        EXPECT_LE(picturetest::MaxDifference(pil, converted.preview), c.tolerance);
        std::filesystem::remove(path);
    }
}

TEST(ConvertPicture, JpegSizeFollowsTheSourceAndSmallTakesOnlyGrfx) {
    picture::ConvertOptions options;
    options.as = picture::Target::kJpeg;
    // Each expected size is the largest of 1024x768, 800x600 and 640x480 that the source covers
    // both ways. 900x650 covers 800x600; 900x500 is too low for it and gets 640x480; 300x200
    // covers none and still gets 640x480.
    const struct { std::uint32_t w, h; Fit fit; std::uint32_t outW, outH; } cases[] = {
        {4000, 3000, Fit::kLetterbox, 1024, 768}, {900, 650, Fit::kLetterbox, 800, 600},
        {900, 500, Fit::kCrop, 640, 480},         {300, 200, Fit::kLetterbox, 640, 480},
    };
    for (const auto& c : cases) {
        options.fit = c.fit;
        std::uint32_t w = 0, h = 0;
        picture::TargetSize(options, c.w, c.h, w, h);
        EXPECT_EQ(w, c.outW);
        EXPECT_EQ(h, c.outH);
    }
    // options.as is still kJpeg from above, so changing the kind alone makes the refused
    // combination.
    options.kind = picture::LogoKind::kSmall;
    picture::ConvertedPicture converted;
    std::string error;
    EXPECT_FALSE(picture::ConvertPicture(TwoColours(8, 8, 4, kRed, kBlue), options, converted, error));
    EXPECT_EQ(error, "the small logo takes only a 16-colour picture (--as grfx)");
}

TEST(EncodePng, PeerReadsWhatWasWritten) {
    QM_REQUIRE_PEER(picturetest::HavePil(), "python3-pil");
    RgbaImage opaque = Decoded("convert/photo_640x480.png");
    RgbaImage translucent = Decoded("convert/palette_alpha_640x80.png");
    // Pointers, because a braced list of the pictures themselves would copy them.
    for (const RgbaImage* image : {&opaque, &translucent}) {
        Bytes png;
        std::string error;
        ASSERT_TRUE(picture::EncodePng(*image, png, error)) << error;
        const std::string path = picturetest::TempPath("out.png");
        picturetest::WriteFile(path, png);
        RgbaImage pil;
        ASSERT_TRUE(picturetest::PeerDecode(picturetest::Peer::kPil, path, pil));
        // PNG is lossless, so nothing may differ. Reading with PIL instead of our own decoder
        // keeps a mistake shared by our encoder and decoder from cancelling out.
        EXPECT_EQ(picturetest::MaxDifference(pil, *image), 0);
        std::filesystem::remove(path);
    }
}

}  // namespace

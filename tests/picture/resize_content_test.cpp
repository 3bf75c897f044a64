// Photos and flat artwork: artwork is resized in the sRGB values and quantised without error
// diffusion, a photo in linear light and dithered; told from the content, or as the caller says.
#include <gtest/gtest.h>

#include "picture/convert.h"
#include "picture/decode.h"
#include "picture/resize.h"
#include "tests/picture/picture_peer.h"

namespace {

using picture::Content;
using picture::RgbaImage;

RgbaImage Pattern(std::uint32_t size, bool stripes) {
    RgbaImage image;
    std::string error;
    EXPECT_TRUE(picture::AllocateImage(image, size, size, error));
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x)
            for (std::size_t k = 0; k < 3; ++k)
                image.pixels[image.Offset(x, y) + k] = (stripes ? (x / 2) % 2 : (x + y) % 2) ? 255 : 0;
    return image;
}

RgbaImage Decoded(const std::string& relative) {
    RgbaImage image;
    std::string error;
    EXPECT_TRUE(picture::DecodePicture(picturetest::ReadFile(picturetest::DataPath(relative)), image, error))
        << error;
    return image;
}

TEST(ResizeContent, ToldFromTheContent) {
    EXPECT_FALSE(picture::LooksLikeArtwork(Pattern(64, false)));  // no two neighbours alike
    EXPECT_TRUE(picture::LooksLikeArtwork(Pattern(64, true)));     // half of them alike
    // A smooth gradient in pairs of pixels: flat neighbours, but thousands of colours.
    RgbaImage smooth;
    std::string error;
    ASSERT_TRUE(picture::AllocateImage(smooth, 512, 64, error));
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 512; ++x) {
            smooth.pixels[smooth.Offset(x, y)] = static_cast<std::uint8_t>(x / 2);
            smooth.pixels[smooth.Offset(x, y) + 1] = static_cast<std::uint8_t>(y * 4);
        }
    EXPECT_FALSE(picture::LooksLikeArtwork(smooth));
    EXPECT_FALSE(picture::LooksLikeArtwork(Decoded("convert/photo_640x480.png")));
    EXPECT_TRUE(picture::LooksLikeArtwork(Decoded("convert/flat_text_640x480.png")));
}

// Black and white averaged: 50% grey in the sRGB values (128), half the light in linear light
// (188).
TEST(ResizeContent, ArtworkInSrgbPhotosInLinearLight) {
    const RgbaImage checker = Pattern(64, false), stripes = Pattern(64, true);
    const struct {
        const RgbaImage* source;
        std::uint32_t width;  // to one pixel per 2x2 checker square, or per four stripes
        Content content;
        int grey;
    } cases[] = {
        {&checker, 32, Content::kAuto, 188}, {&checker, 32, Content::kArtwork, 128},
        {&stripes, 16, Content::kAuto, 128}, {&stripes, 16, Content::kPhoto, 188},
    };
    for (const auto& c : cases) {
        RgbaImage out;
        std::string error;
        ASSERT_TRUE(picture::FitPicture(*c.source, c.width, 32, picture::Fit::kStretch, {0, 0, 0},
                                        out, error, c.content))
            << error;
        EXPECT_NEAR(out.pixels[out.Offset(c.width / 2, 16) + 1], c.grey, 2)
            << static_cast<int>(c.content);
    }
}

// Flat artwork keeps its flat fields: converted without error diffusion, a field of one colour
// stays one palette index even where the palette has no exact match for it. 32 bands of 32
// colours, more than the 16 the logo holds.
TEST(ResizeContent, ArtworkIsNotDithered) {
    RgbaImage art;
    std::string error;
    ASSERT_TRUE(picture::AllocateImage(art, 640, 480, error));
    for (std::uint32_t y = 0; y < 480; ++y)
        for (std::uint32_t x = 0; x < 640; ++x) {
            const std::uint32_t band = x / 20;
            art.pixels[art.Offset(x, y)] = static_cast<std::uint8_t>(band * 8);
            art.pixels[art.Offset(x, y) + 1] = static_cast<std::uint8_t>(255 - band * 5);
            art.pixels[art.Offset(x, y) + 2] = static_cast<std::uint8_t>((band * 77) % 256);
        }
    picture::ConvertOptions options;
    picture::ConvertedPicture auto_, photo;
    ASSERT_TRUE(picture::ConvertPicture(art, options, auto_, error)) << error;
    options.content = Content::kPhoto;
    ASSERT_TRUE(picture::ConvertPicture(art, options, photo, error)) << error;
    const auto changes = [](const RgbaImage& image) {
        std::size_t n = 0;
        for (std::size_t i = 4; i < image.pixels.size(); i += 4)
            n += !std::equal(&image.pixels[i], &image.pixels[i + 3], &image.pixels[i - 4]);
        return n;
    };
    // Dithering scatters pixels over flat fields; without it the picture changes colour only
    // at its edges.
    EXPECT_LT(changes(auto_.preview) * 2, changes(photo.preview));
}

}  // namespace

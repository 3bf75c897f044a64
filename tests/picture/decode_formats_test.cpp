// GIF, WebP and TIFF: mainstream files made by ImageMagick (tests/data/formats), decoded by us
// and by ImageMagick, pixel by pixel; the first frame of an animated GIF; and damaged files
// refused with one line.
#include <gtest/gtest.h>

#include "picture/decode.h"
#include "picture/picture_format.h"
#include "tests/picture/picture_peer.h"
#include "tests/support/memory_limit.h"

namespace {

using picture::RgbaImage;
using picturetest::Bytes;
using picturetest::DataPath;
using picturetest::Peer;
using picturetest::ReadFile;

// Pixel by pixel within `tolerance`; where both say fully transparent only alpha counts (what
// colour a transparent pixel holds is no part of the picture).
void ExpectSamePixels(const RgbaImage& ours, const RgbaImage& theirs, int tolerance,
                      const std::string& name) {
    ASSERT_EQ(ours.width, theirs.width) << name;
    ASSERT_EQ(ours.height, theirs.height) << name;
    int worst = 0;
    for (std::size_t i = 0; i < ours.pixels.size(); i += 4) {
        const bool clear = ours.pixels[i + 3] == 0 && theirs.pixels[i + 3] == 0;
        for (std::size_t c = clear ? 3 : 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(ours.pixels[i + c]) - int(theirs.pixels[i + c])));
    }
    EXPECT_LE(worst, tolerance) << name;
}

TEST(DecodeFormats, MatchImageMagick) {
    QM_REQUIRE_PEER(picturetest::HaveMagick(), "ImageMagick");
    const struct {
        const char* file;
        picture::Format format;
        int tolerance;
    } cases[] = {
        {"gif_64x48.gif", picture::Format::kGif, 0},
        {"gif_interlaced_64x48.gif", picture::Format::kGif, 0},
        {"gif_transparent_64x8.gif", picture::Format::kGif, 0},
        {"webp_lossy_64x48.webp", picture::Format::kWebp, 0},
        {"webp_lossless_alpha_64x48.webp", picture::Format::kWebp, 0},
        {"tiff_lzw_64x48.tif", picture::Format::kTiff, 0},
        // The palette holds 16 bits a colour: libtiff keeps the high byte, ImageMagick rounds.
        {"tiff_palette_64x48.tif", picture::Format::kTiff, 1},
        // Partly transparent pixels: libtiff hands out colour premultiplied by alpha.
        {"tiff_alpha_64x48.tif", picture::Format::kTiff, 2},
        {"tiff_grey16_64x48.tif", picture::Format::kTiff, 1},
        {"tiff_tiled_64x48.tif", picture::Format::kTiff, 0},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases) paths.push_back(DataPath(std::string("formats/") + c.file));
    std::vector<RgbaImage> theirs;
    ASSERT_TRUE(picturetest::PeerDecodeAll(Peer::kMagick, paths, theirs));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Bytes bytes = ReadFile(paths[i]);
        EXPECT_EQ(picture::SniffFormat(bytes), cases[i].format) << cases[i].file;
        RgbaImage ours;
        std::string error;
        ASSERT_TRUE(picture::DecodePicture(bytes, ours, error)) << cases[i].file << ": " << error;
        ExpectSamePixels(ours, theirs[i], cases[i].tolerance, cases[i].file);
    }
}

// An animation is its first frame: red all over, nothing of the blue second frame.
TEST(DecodeFormats, AnimatedGifIsItsFirstFrame) {
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(picture::DecodePicture(ReadFile(DataPath("formats/gif_animated_32x24.gif")), image, error))
        << error;
    ASSERT_EQ(image.width, 32u);
    ASSERT_EQ(image.height, 24u);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        ASSERT_EQ(image.pixels[i], 255) << i / 4;
        ASSERT_EQ(image.pixels[i + 1], 0) << i / 4;
        ASSERT_EQ(image.pixels[i + 2], 0) << i / 4;
        ASSERT_EQ(image.pixels[i + 3], 255) << i / 4;
    }
}

// A GIF written from the format: a 4x2 screen, a 2x1 frame at (1, 1) whose second pixel is the
// transparent index. Outside the frame and at that pixel alpha is 0.
TEST(DecodeFormats, GifTransparencyAndTheScreenAroundTheFrame) {
    const Bytes gif = {
        'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, 0x80, 0, 0,  // screen 4x2, 2-entry table
        0xFF, 0, 0, 0, 0, 0xFF,                                  // red, blue
        0x21, 0xF9, 4, 0x01, 0, 0, 1, 0,                         // transparent index 1
        0x2C, 1, 0, 1, 0, 2, 0, 1, 0, 0,                         // frame 2x1 at (1, 1)
        2, 2, 0x44, 0x0A, 0,                                     // LZW: clear, 0, 1, end
        0x3B};
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(picture::DecodeGif(gif, image, error)) << error;
    ASSERT_EQ(image.width, 4u);
    ASSERT_EQ(image.height, 2u);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            const std::uint8_t* p = &image.pixels[image.Offset(x, y)];
            if (x == 1 && y == 1) {
                EXPECT_EQ(p[0], 255);
                EXPECT_EQ(p[3], 255);
            } else {
                EXPECT_EQ(p[3], 0) << x << "," << y;
            }
        }
    }
}

// Damaged files: false with one line that names the format, nothing else.
TEST(DecodeFormats, DamagedFilesAreRefused) {
    const auto cut = [](const char* file, std::size_t size) {
        Bytes b = ReadFile(DataPath(std::string("formats/") + file));
        b.resize(std::min(b.size(), size));
        return b;
    };
    // A WebP that says it is an animation (VP8X with the animation flag, a 16x16 canvas).
    const Bytes animated = {'R', 'I', 'F', 'F', 22, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X',
                            10, 0, 0, 0, 0x02, 0, 0, 0, 15, 0, 0, 15, 0, 0};
    Bytes bigGif = cut("gif_64x48.gif", 13 + 3 * 256);  // the screen and its colour table
    bigGif[6] = bigGif[7] = bigGif[8] = bigGif[9] = 0xFF;  // a 65535x65535 screen
    // An 8x8 grey TIFF written from the format: the IFD first (nine entries), then the eight
    // strips' offsets and byte counts, then one 8-byte strip per row; the file ends after the
    // third strip, so five rows of image data are missing.
    Bytes cutStrips = {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0};
    const auto put16 = [&](unsigned v) {
        cutStrips.push_back(static_cast<std::uint8_t>(v));
        cutStrips.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto put32 = [&](unsigned v) { put16(v & 0xFFFF); put16(v >> 16); };
    const auto entry = [&](unsigned tag, unsigned type, unsigned count, unsigned value) {
        put16(tag); put16(type); put32(count);
        if (type == 3 && count == 1) { put16(value); put16(0); } else { put32(value); }
    };
    constexpr unsigned kOffsets = 8 + 2 + 9 * 12 + 4, kCounts = kOffsets + 32, kData = kCounts + 32;
    entry(256, 3, 1, 8);          // width
    entry(257, 3, 1, 8);          // height
    entry(258, 3, 1, 8);          // bits per sample
    entry(259, 3, 1, 1);          // no compression
    entry(262, 3, 1, 1);          // black is zero
    entry(273, 4, 8, kOffsets);   // strip offsets
    entry(277, 3, 1, 1);          // one sample a pixel
    entry(278, 3, 1, 1);          // one row a strip
    entry(279, 4, 8, kCounts);    // strip byte counts
    put32(0);                     // no next IFD
    for (unsigned i = 0; i < 8; ++i) put32(kData + 8 * i);
    for (unsigned i = 0; i < 8; ++i) put32(8);
    cutStrips.resize(kData + 3 * 8, 0x80);
    const struct {
        const char* name;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"cut GIF", cut("gif_64x48.gif", 400), "damaged GIF"},
        {"GIF screen too large", bigGif, "too large"},
        {"cut WebP", cut("webp_lossy_64x48.webp", 40), "damaged WebP"},
        {"animated WebP", animated, "animated WebP"},
        {"cut TIFF", cut("tiff_lzw_64x48.tif", 16), "damaged TIFF"},
        {"TIFF header only", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}, "damaged TIFF"},
        {"TIFF cut after three strips", cutStrips, "damaged TIFF"},
    };
    for (const auto& c : cases) {
        RgbaImage image;
        std::string error;
        EXPECT_FALSE(picture::DecodePicture(c.bytes, image, error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name << ": " << error;
    }
}

// A 132-byte PCX whose header claims 65535-byte lines of four planes (found by the fuzzer: the
// run-length buffer of 2.7 GB was allocated before the data was looked at). Refused, with little
// memory.
TEST(DecodeFormats, PcxClaimingGigabytesIsRefusedBeforeAllocating) {
    const Bytes pcx = ReadFile(DataPath("formats/pcx_claims_gigabytes.pcx"));
    ASSERT_EQ(pcx.size(), 132u);
    std::string error;
    EXPECT_TRUE(qmtest::RunWithMemoryLimit(256u << 20, [&] {
        RgbaImage image;
        return !picture::DecodePicture(pcx, image, error);
    }));
    if (qmtest::UnderAddressSanitizer()) {
        RgbaImage image;
        EXPECT_FALSE(picture::DecodePicture(pcx, image, error));
        EXPECT_NE(error.find("ends before the picture does"), std::string::npos) << error;
    }
}

}  // namespace

// Pictures whose header claims more than the decoder will hold: JPEGs refused from the frame
// header, before the library allocates its buffers, and those whose scan data ends early refused
// as damaged; a lossless WebP, which the library decodes into a copy of its own; a TIFF whose
// strips are large beside the picture.
#include <gtest/gtest.h>

#include <string>

#include "common/bytes.h"
#include "picture/convert.h"
#include "picture/decode.h"
#include "tests/picture/picture_peer.h"
#include "tests/support/memory_limit.h"

namespace {

using picture::RgbaImage;
using picturetest::Bytes;
using picturetest::DataPath;
using picturetest::ReadFile;

// `jpeg` with the height and width of its frame header (SOF0, SOF1 or SOF2) set to these: the
// marker segments are walked from the start (two-byte big-endian lengths after each marker).
Bytes JpegClaiming(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    for (std::size_t at = 2; at + 9 <= jpeg.size();) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<std::uint8_t>(height);
            jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
        at += 2 + static_cast<std::size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
};

std::vector<Case> Cases() {
    const Bytes baseline = ReadFile(DataPath("pictures/jpeg_640x480.jpg"));
    const Bytes progressive = ReadFile(DataPath("pictures/jpeg_progressive_640x480.jpg"));
    const Bytes cmyk = ReadFile(DataPath("pictures/jpeg_progressive_cmyk_16x16.jpg"));
    const Bytes full = ReadFile(DataPath("pictures/jpeg_progressive_444_16x16.jpg"));
    // 16000 x 16000 needs 16 MB of coefficients for every byte each block holds: 4:2:0 takes
    // 1.5 blocks a 64 pixels (750 MiB), 4:4:4 three (1.4 GiB), CMYK four (1.9 GiB).
    return {
        {"progressive 4:2:0 claiming 16000x16000", JpegClaiming(progressive, 16000, 16000),
         "the JPEG is too large to decode (16000x16000, 3 components, progressive"},
        {"progressive 4:4:4 claiming 16000x16000", JpegClaiming(full, 16000, 16000),
         "too large to decode (16000x16000, 3 components"},
        {"progressive CMYK claiming 16000x16000", JpegClaiming(cmyk, 16000, 16000),
         "too large to decode (16000x16000, 4 components"},
        {"progressive CMYK claiming 6000x6000", JpegClaiming(cmyk, 6000, 6000),
         "too large to decode (6000x6000"},
        // Within the bounds: the scan data stops at the end-of-image marker long before the
        // last block.
        {"progressive claiming 2000x2000", JpegClaiming(progressive, 2000, 2000), "truncated JPEG"},
        {"progressive CMYK claiming 2000x2000", JpegClaiming(cmyk, 2000, 2000), "truncated JPEG"},
        {"baseline claiming 4000x3000", JpegClaiming(baseline, 4000, 3000), "truncated JPEG"},
    };
}

TEST(DecodeJpegLimits, LargeClaimsAndEarlyEndsAreRefused) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        for (const picture::DecodeHint hint : {picture::DecodeHint{}, picture::DecodeHint{640, 480}}) {
            RgbaImage out;
            std::string error;
            EXPECT_FALSE(picture::DecodeJpeg(c.bytes, out, error, hint));
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_TRUE(out.pixels.empty());
        }
    }
}

// A picture turned upright by its Exif orientation is held twice at full size (stored and
// turned): 7000 x 4000 is refused then, and read scaled for a conversion (then found cut short).
TEST(DecodeJpegLimits, ATurnedPictureCountsTwice) {
    const Bytes turned = JpegClaiming(ReadFile(DataPath("convert/jpeg_exif6_48x32.jpg")), 7000, 4000);
    RgbaImage out;
    std::string error;
    EXPECT_FALSE(picture::DecodeJpeg(turned, out, error));
    EXPECT_NE(error.find("too large to decode (7000x4000"), std::string::npos) << error;
    EXPECT_FALSE(picture::DecodeJpeg(turned, out, error, {640, 480}));
    EXPECT_NE(error.find("truncated JPEG"), std::string::npos) << error;
}

// A lossless WebP's header (VP8L: 14 bits of width - 1, then of height - 1, after the signature
// byte at 20) set to 6000 x 6000: refused for its own copy, 8 bytes a pixel in all (275 MiB).
TEST(DecodeWebpLimits, ALosslessPictureCountsItsOwnCopy) {
    Bytes webp = ReadFile(DataPath("formats/webp_lossless_alpha_64x48.webp"));
    ASSERT_EQ(webp[20], 0x2F);
    std::uint32_t bits = qm::LoadLe32(&webp[21]);
    bits = (bits & ~((1u << 28) - 1)) | (6000 - 1) | ((6000 - 1) << 14);
    qm::StoreLe32(&webp[21], bits);
    RgbaImage out;
    std::string error;
    EXPECT_FALSE(picture::DecodePicture(webp, out, error));
    EXPECT_NE(error.find("the WebP is too large to decode (6000x6000, lossless"), std::string::npos) << error;
}

// A grey TIFF of 6300 x 6300 in one LZW strip, written field by field (little-endian
// header, one IFD of nine entries, no pixel data): the reader's strip buffer (39.7 MB) and the
// picture (158.8 MB) together are more than a decode may hold.
TEST(DecodeTiffLimits, OneLargeStripCountsBesideThePicture) {
    Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0};
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        const std::uint8_t e[12] = {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
                                    static_cast<std::uint8_t>(type), 0, 1, 0, 0, 0,
                                    static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                    static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        tiff.insert(tiff.end(), e, e + 12);
    };
    constexpr std::uint16_t kLong = 4, kShort = 3;
    entry(256, kLong, 6300);             // ImageWidth
    entry(257, kLong, 6300);             // ImageLength
    entry(258, kShort, 8);               // BitsPerSample
    entry(259, kShort, 5);               // Compression: LZW (an uncompressed strip is read in rows)
    entry(262, kShort, 1);               // PhotometricInterpretation: black is zero
    entry(273, kLong, 200);              // StripOffsets
    entry(277, kShort, 1);               // SamplesPerPixel
    entry(278, kLong, 6300);             // RowsPerStrip: all of them
    entry(279, kLong, 6300u * 6300u);    // StripByteCounts
    tiff.insert(tiff.end(), {0, 0, 0, 0});  // no next IFD
    tiff.resize(256, 0);
    RgbaImage out;
    std::string error;
    EXPECT_FALSE(picture::DecodePicture(tiff, out, error));
    EXPECT_NE(error.find("the TIFF is too large to decode (6300x6300, in strips of 37 MiB"), std::string::npos)
        << error;
}

// The refusals come before the allocations: the whole table, converted as a logo, stays within
// 64 MiB of address space.
TEST(DecodeJpegLimits, RefusedWithinAMemoryLimit) {
    const std::vector<Case> cases = Cases();
    EXPECT_TRUE(qmtest::RunWithMemoryLimit(64u << 20, [&] {
        for (const Case& c : cases) {
            picture::ConvertedPicture converted;
            std::string error;
            if (picture::ConvertPictureFile(c.bytes, picture::ConvertOptions{}, converted, error) ||
                error.find(c.error) == std::string::npos)
                return false;
        }
        return true;
    }));
}

// The small fixtures themselves are whole and decode (CMYK as inverted Adobe ink).
TEST(DecodeJpegLimits, SmallProgressiveFixturesDecode) {
    for (const char* name : {"pictures/jpeg_progressive_cmyk_16x16.jpg",
                             "pictures/jpeg_progressive_444_16x16.jpg"}) {
        RgbaImage out;
        std::string error;
        ASSERT_TRUE(picture::DecodeJpeg(ReadFile(DataPath(name)), out, error)) << name << ": " << error;
        EXPECT_EQ(out.width, 16u);
        EXPECT_EQ(out.height, 16u);
    }
}

}  // namespace

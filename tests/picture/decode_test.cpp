/*
 * Decodes fixture pictures to RGBA and judges the pixels four ways: against a peer decoder,
 * against formulas for files written field by field, against a hand-laid table of palette indexes,
 * and against the source a GRFX body was built from. Damaged inputs are made in memory by copying
 * a good fixture and then cutting it or overwriting header fields, so the fixtures on disk stay as
 * they are. Those inputs must fail with a given one-line message and leave the output without
 * pixels. The JPEG tests also cover scaling to a hint and turning by Exif orientation, the latter
 * through temporary files that the peer reads.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "common/bytes.h"
#include "logo/logo_check.h"
#include "picture/decode.h"
#include "picture/encode.h"
#include "picture/quantise.h"
#include "platform/headless_message_box.h"
#include "tests/picture/picture_peer.h"

namespace {

using picture::RgbaImage;
using picturetest::Bytes;
using picturetest::DataPath;
using picturetest::Peer;
using picturetest::ReadFile;

// One fixture and the decoder that judges it; `peer` also decides which batch the path joins, so
// it must agree with the batch the result is later taken from.
struct PeerCase {
    const char* file;
    Peer peer;
    int tolerance;  // largest channel difference allowed
};

// Mainstream fixtures, made by PIL or ImageMagick, decoded by us and by a peer. Files written
// field by field to reach a corner of a format (RLE4 moves, a short colour table, four 1-bit PCX
// planes) are judged by FormatFixturesDecodeAsWritten below, from the format itself: peers
// disagree on such files and change their minds between versions.
TEST(DecodePicture, MatchesPeerDecoders) {
    QM_REQUIRE_PEER(picturetest::HavePil(), "python3-pil");
    // A tolerance of 1 leaves room for another rounding where channels are not stored in 8 bits;
    // elsewhere the pixels must be equal.
    const PeerCase cases[] = {
        {"pictures/bmp1_100x80.bmp", Peer::kPil, 0},
        {"pictures/bmp4_640x80.bmp", Peer::kPil, 0},
        {"pictures/bmp4_100x80_im124.bmp", Peer::kPil, 0},
        {"pictures/bmp8_100x80.bmp", Peer::kPil, 0},
        {"pictures/bmp8_100x80_rle.bmp", Peer::kPil, 0},
        {"pictures/bmp24_100x80.bmp", Peer::kPil, 0},
        {"convert/bmp1_core_64x48.bmp", Peer::kPil, 0},
        {"convert/bmp16_565_64x48.bmp", Peer::kPil, 1},
        {"convert/bmp32_alpha_64x48.bmp", Peer::kPil, 0},
        {"pictures/pcx8_100x80.pcx", Peer::kPil, 0},
        {"pictures/pcx1_640x480.pcx", Peer::kPil, 0},
        {"convert/pcx24_64x48.pcx", Peer::kPil, 0},
        {"pictures/jpeg_640x480.jpg", Peer::kPil, 0},
        {"pictures/jpeg_progressive_640x480.jpg", Peer::kPil, 0},
        {"convert/photo_640x480.png", Peer::kPil, 0},
        {"convert/flat_text_640x480.png", Peer::kPil, 0},
        {"convert/palette_alpha_640x80.png", Peer::kPil, 0},
        {"convert/png16_64x48.png", Peer::kPil, 1},
        {"convert/png_grey_alpha_64x48.png", Peer::kPil, 0},
        {"convert/png_interlaced_64x48.png", Peer::kPil, 0},
        {"convert/jpeg_exif6_48x32.jpg", Peer::kPil, 0},
        {"convert/jpeg_exif8_48x32.jpg", Peer::kPil, 0},
    };
    std::vector<std::string> pilPaths, magickPaths;
    // Both lists keep the order of `cases`, and PeerDecodeAll returns its pictures in the order of
    // the paths; the comparison below relies on this to pair them up.
    for (const auto& c : cases) (c.peer == Peer::kPil ? pilPaths : magickPaths).push_back(DataPath(c.file));
    std::vector<RgbaImage> pil, magick;
    ASSERT_TRUE(picturetest::PeerDecodeAll(Peer::kPil, pilPaths, pil));
    // ImageMagick is asked for only when a case names it, so a table of PIL cases runs without it.
    if (!magickPaths.empty()) {
        QM_REQUIRE_PEER(picturetest::HaveMagick(), "ImageMagick");
        ASSERT_TRUE(picturetest::PeerDecodeAll(Peer::kMagick, magickPaths, magick));
    }
    // One cursor for each batch, and a case moves only its own peer's: moving both would pair
    // later fixtures with the wrong pictures.
    std::size_t nextPil = 0, nextMagick = 0;
    for (const auto& c : cases) {
        const RgbaImage& theirs = c.peer == Peer::kPil ? pil[nextPil++] : magick[nextMagick++];
        RgbaImage ours;
        std::string error;
        ASSERT_TRUE(picture::DecodePicture(ReadFile(DataPath(c.file)), ours, error)) << c.file << ": " << error;
        EXPECT_EQ(ours.width, theirs.width) << c.file;
        EXPECT_EQ(ours.height, theirs.height) << c.file;
        // Pictures of different sizes give 256, more than any tolerance in the table, so a size
        // mismatch fails here too instead of reading past the shorter buffer.
        EXPECT_LE(picturetest::MaxDifference(ours, theirs), c.tolerance) << c.file;
    }
}

// Fixtures written field by field (tests/data/pictures/make_pictures.sh and
// tests/data/convert/make_convert_pictures.sh): what each pixel must be, from the bytes the
// scripts write.
TEST(DecodePicture, FormatFixturesDecodeAsWritten) {
    using Rgb = std::array<int, 3>;
    // The 4-bit BMPs: palette index (x / 7 + 3y + xy / 97) mod n; with two colours used the
    // table holds entries 6 and 7 of the 16-colour palette.
    static const Rgb kPalette16[16] = {{0, 0, 0},     {255, 255, 255}, {4, 8, 12},    {255, 0, 0},
                                       {0, 255, 0},   {0, 0, 255},     {201, 102, 51}, {17, 34, 68},
                                       {250, 130, 6}, {63, 127, 191},  {1, 2, 3},      {99, 199, 29},
                                       {222, 111, 55}, {128, 64, 32},  {77, 155, 233}, {5, 250, 125}};
    // Makes the expected-pixel function for a palette of `colours` entries. At x = 97, y = 10 the
    // sum is 13 + 30 + 10 = 53: with 16 colours that is index 5, blue; with 2 it is index 1, which
    // is entry 7, (17, 34, 68).
    auto bmp4 = [](std::uint32_t colours) {
        return [colours](std::uint32_t x, std::uint32_t y) {
            const std::uint32_t i = (x / 7 + y * 3 + (x * y) / 97) % colours;
            return kPalette16[colours == 16 ? i : 6 + i];
        };
    };
    // The 16-colour PCX: index (x + y) mod 16 over four 1-bit planes, header palette
    // (17i, 255 - 17i, 53i mod 256).
    auto pcx4 = [](std::uint32_t x, std::uint32_t y) {
        // At x = 5, y = 0 the index is 5 and the colour (85, 170, 9): the blue value 265 has
        // wrapped round at 256.
        const int i = static_cast<int>((x + y) % 16);
        return Rgb{i * 17, 255 - i * 17, (i * 53) % 256};
    };
    // `pixel` is a std::function because the entries hold closures of different types, those made
    // by `bmp4` and the plain `pcx4`.
    struct Case {
        const char* file;
        std::uint32_t width, height;
        std::function<Rgb(std::uint32_t, std::uint32_t)> pixel;
    };
    const Case cases[] = {
        {"pictures/bmp4_100x80_cu2.bmp", 100, 80, bmp4(2)},      // colours used 2
        {"pictures/bmp4_100x80_v5.bmp", 100, 80, bmp4(16)},      // 124-byte info header
        {"pictures/bmp4_100x80_topdown.bmp", 100, 80, bmp4(16)}, // height -80
        {"pictures/bmp4_100x80_gap.bmp", 100, 80, bmp4(16)},     // 10 bytes before the pixels
        {"pictures/bmp4_639x80.bmp", 639, 80, bmp4(16)},         // odd width, padded rows
        {"convert/pcx4planes_16x8.pcx", 16, 8, pcx4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RgbaImage out;
        std::string error;
        ASSERT_TRUE(picture::DecodePicture(ReadFile(DataPath(c.file)), out, error)) << error;
        ASSERT_EQ(out.width, c.width);
        ASSERT_EQ(out.height, c.height);
        // Counts the wrong pixels of a fixture but names only the first three, so that a wholly
        // wrong decode does not flood the log; the check after the loops reports the total.
        int wrong = 0;
        for (std::uint32_t y = 0; y < c.height; ++y) {
            for (std::uint32_t x = 0; x < c.width; ++x) {
                const Rgb want = c.pixel(x, y);
                const std::size_t at = out.Offset(x, y);
                // Alpha is checked as well: these formats are expected to come out fully opaque.
                const bool same = out.pixels[at] == want[0] && out.pixels[at + 1] == want[1] &&
                                  out.pixels[at + 2] == want[2] && out.pixels[at + 3] == 255;
                if (!same && wrong++ < 3) ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The CRC-32 that PNG chunks carry, worked bit by bit without a table: the register starts as all
// ones and is inverted at the end, so zero bytes give 0.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // The low bit is turned into a mask: 0 - 1 wraps to all ones and lets the polynomial
        // through, 0 - 0 leaves only the shift.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers high byte first whatever the host's order: 7000 (0x1B58) becomes 00 00
// 1B 58.
void StoreBe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A PNG whose header claims `width` x `height` (with a correct CRC) and whose data is too short.
Bytes PngClaiming(std::uint32_t width, std::uint32_t height) {
    Bytes png = ReadFile(DataPath("convert/flat_text_640x480.png"));
    // The 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type, put the width at
    // 16 and the height at 20.
    StoreBe32(&png[16], width);
    StoreBe32(&png[20], height);
    // Must follow both stores, since the sum covers the new sizes. It runs over 4 bytes of type
    // and 13 of data, from 12 up to 29, where the CRC itself lies; a stale one could get the
    // header refused as damaged rather than as too large.
    StoreBe32(&png[29], Crc32(&png[12], 17));  // chunk type and data of IHDR
    return png;
}

// Takes its bytes by value, so the caller's fixture can be cut again for another case. `size` is
// meant to be below the present size; a larger one would append zeros.
Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Overwrites four bytes, low byte first, in a copy; `offset` + 4 must not pass the end. The BMP
// cases use it on the width (18), the compression (30) and the colours used (46), offsets that
// hold for a 40-byte info header.
Bytes Patched(Bytes bytes, std::size_t offset, std::uint32_t value) {
    qm::StoreLe32(&bytes[offset], value);
    return bytes;
}

// Each message is matched as a substring, so the wording around it may change, but it must stay on
// one line.
TEST(DecodePicture, BadPicturesGiveOneClearLine) {
    const Bytes png = ReadFile(DataPath("convert/photo_640x480.png"));
    const Bytes jpeg = ReadFile(DataPath("pictures/jpeg_640x480.jpg"));
    const Bytes progressive = ReadFile(DataPath("pictures/jpeg_progressive_640x480.jpg"));
    const Bytes bmp4 = ReadFile(DataPath("pictures/bmp4_640x80.bmp"));
    const Bytes bmp24 = ReadFile(DataPath("pictures/bmp24_100x80.bmp"));
    const Bytes rle8 = ReadFile(DataPath("pictures/bmp8_100x80_rle.bmp"));
    const Bytes pcx8 = ReadFile(DataPath("pictures/pcx8_100x80.pcx"));
    const std::string text = "width,height\n640,480\n";
    // The cuts are placed to hit one check each. Behind a 14-byte file header and a 40-byte info
    // header a BMP colour table starts at 54, and sixteen 4-byte entries would reach 118, so a cut
    // at 100 falls inside it. A PCX ends with 769 bytes of colour table: a marker byte and 256 x 3
    // values.
    const struct {
        const char* name;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"empty file", {}, "the file is empty"},
        {"text file", Bytes(text.begin(), text.end()), "not a picture this program reads"},
        {"truncated PNG", Cut(png, png.size() / 2), "damaged PNG"},
        {"PNG signature only", Cut(png, 8), "damaged PNG"},
        {"PNG claiming 100000x100000", PngClaiming(100000, 100000), "too large (100000x100000"},
        {"PNG claiming 20000x10", PngClaiming(20000, 10), "too large"},
        // Within the claim limits but above what is decoded at once (7000 x 7000 = 49 megapixels).
        {"PNG claiming 7000x7000", PngClaiming(7000, 7000), "too large to convert (7000x7000"},
        {"truncated JPEG", Cut(jpeg, jpeg.size() / 2), "truncated JPEG"},
        {"truncated progressive JPEG", Cut(progressive, progressive.size() / 2), "truncated JPEG"},
        {"JPEG cut in its header", Cut(jpeg, 30), "JPEG"},
        {"BMP palette past the end", Cut(bmp4, 100), "colour table runs past the end"},
        {"BMP 300 colours used", Patched(bmp4, 46, 300), "more than 256 colour-table entries"},
        {"BMP rows past the end", Cut(bmp24, bmp24.size() - 1), "pixel rows run past the end"},
        {"BMP 100000 wide", Patched(bmp24, 18, 100000), "too large"},
        {"BMP cut in its header", Cut(bmp24, 20), "damaged BMP"},
        {"BMP compression 4", Patched(bmp24, 30, 4), "unsupported BMP: compression 4"},
        {"RLE8 cut short", Cut(rle8, rle8.size() - 200), "run-length data ends"},
        {"PCX without its colour table", Cut(pcx8, pcx8.size() - 769), "256-colour table is missing"},
        {"GRFX header only", Bytes{'G', 'R', 'F', 'X', 1, 1, 8, 0}, "damaged GRFX"},
    };
    for (const auto& c : cases) {
        RgbaImage out;
        std::string error;
        EXPECT_FALSE(picture::DecodePicture(c.bytes, out, error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
        // A decoder that fails part of the way through must not hand back the rows it had already
        // read.
        EXPECT_TRUE(out.pixels.empty()) << c.name;
    }
}

TEST(DecodeJpeg, ScalesDownWhileDecodingWithinTheHint) {
    const Bytes jpeg = ReadFile(DataPath("pictures/jpeg_640x480.jpg"));
    // The result is the smallest size in eighths of the original that still covers the hint both
    // ways. 320x240 is exactly 4/8; 321 is one pixel too wide for that, so 5/8 gives 400x300. A
    // hint of 0x0 means full size, and one larger than the picture does not enlarge it.
    const struct { picture::DecodeHint hint; std::uint32_t width, height; } cases[] = {
        {{0, 0}, 640, 480}, {{320, 240}, 320, 240}, {{321, 240}, 400, 300}, {{80, 60}, 80, 60},
        {{640, 481}, 640, 480},
    };
    for (const auto& c : cases) {
        RgbaImage out;
        std::string error;
        ASSERT_TRUE(picture::DecodeJpeg(jpeg, out, error, c.hint)) << error;
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.height, c.height);
    }
}

// RLE4 by hand: runs, an absolute run, a move that skips pixels (they keep entry 0), row ends and
// the end of the picture (the file is made by tests/data/convert/make_convert_pictures.sh).
TEST(DecodeBmp, Rle4PixelsAsStored) {
    RgbaImage out;
    std::string error;
    ASSERT_TRUE(picture::DecodeBmp(ReadFile(DataPath("convert/bmp4_rle_8x4.bmp")), out, error)) << error;
    ASSERT_EQ(out.width, 8u);
    ASSERT_EQ(out.height, 4u);
    // One character a pixel, the palette index in hexadecimal.
    const char* rows[] = {"99900000", "00FFFF00", "34567000", "12121212"};  // top row first
    const std::array<std::array<int, 3>, 16> palette = [] {
        // Zero-filled, so entry 0 is black, the colour expected where the move skipped pixels.
        std::array<std::array<int, 3>, 16> p{};
        p[1] = {255, 0, 0};
        p[2] = {0, 255, 0};
        p[3] = {0, 0, 255};
        for (int i = 4; i < 16; ++i) p[static_cast<std::size_t>(i)] = {i * 16, i * 16, i * 16};
        return p;
    }();
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            const char d = rows[y][x];
            // Digits sort before capital letters in ASCII, so one comparison tells them apart: '9'
            // is entry 9, grey 144, and 'F' is entry 15, grey 240.
            const auto& c = palette[static_cast<std::size_t>(d <= '9' ? d - '0' : d - 'A' + 10)];
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_EQ(out.pixels[out.Offset(x, y) + k], c[k]) << x << "," << y;
        }
    }
}

// A GRFX body keeps each intensity's top six bits; decoded, they are spread over 0..255, so it
// equals its source BMP after the 6-bit step.
TEST(DecodeGrfx, EqualsItsSourceAfterTheSixBitStep) {
    platform::HeadlessMessageBox box;
    // Declared after `box` and therefore destroyed before it, so the scope never outlives the
    // message box it was given.
    platform::ScopedMessageBox scope(box);
    const std::string path = DataPath("pictures/bmp4_640x80.bmp");
    CLogo logo;
    ASSERT_TRUE(logo.CheckPicture(path.c_str(), LOGO_GRFX, LOGO_TYPE_OEM).Ok());
    ASSERT_TRUE(logo.BuildGrfx());
    // Copied out only after CheckPicture and BuildGrfx have both succeeded; from here on the test
    // works on its own bytes.
    const Bytes body(logo.m_pBody, logo.m_pBody + logo.m_nBodySize);
    RgbaImage fromGrfx, fromBmp;
    std::string error;
    ASSERT_TRUE(picture::DecodePicture(body, fromGrfx, error)) << error;
    ASSERT_TRUE(picture::DecodePicture(ReadFile(path), fromBmp, error)) << error;
    for (std::size_t i = 0; i < fromBmp.pixels.size(); ++i)
        if (i % 4 != 3) fromBmp.pixels[i] = picture::Snap6(fromBmp.pixels[i]);
    EXPECT_EQ(picturetest::MaxDifference(fromGrfx, fromBmp), 0);

    // One byte short is enough to leave the last row incomplete, which must be refused and not
    // filled in.
    Bytes cut = body;
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(picture::DecodeGrfx(cut, fromGrfx, error));
    EXPECT_NE(error.find("pixel rows run past the end"), std::string::npos) << error;
}

}  // namespace

namespace {

// A JPEG with an APP1 Exif segment right after its start: a TIFF header in either byte order
// and a first directory holding the orientation (type SHORT, count 1).
Bytes WithOrientation(const Bytes& jpeg, unsigned orientation, bool bigEndian) {
    // Appends a 16-bit value in the byte order chosen for the TIFF part; the JPEG segment around
    // it does not use this.
    auto u16 = [&](Bytes& b, unsigned v) {
        if (bigEndian) {
            b.push_back(static_cast<std::uint8_t>(v >> 8));
            b.push_back(static_cast<std::uint8_t>(v));
        } else {
            b.push_back(static_cast<std::uint8_t>(v));
            b.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    };
    // Built from two 16-bit halves, the high one first only in big-endian order: 8 becomes 00 00
    // 00 08 or 08 00 00 00.
    auto u32 = [&](Bytes& b, std::uint32_t v) {
        if (bigEndian) { u16(b, v >> 16); u16(b, v & 0xFFFF); } else { u16(b, v & 0xFFFF); u16(b, v >> 16); }
    };
    // The two letters tell the reader which byte order the rest of the TIFF data uses, so they
    // must match what `u16` writes.
    Bytes tiff = bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    u16(tiff, 42);
    // Offset of the first directory, counted from the byte-order letters: 2 + 2 + 4 = 8, directly
    // behind this header.
    u32(tiff, 8);
    u16(tiff, 2);  // two entries: another tag first, then the orientation
    u16(tiff, 0x010F); u16(tiff, 2); u32(tiff, 4); u32(tiff, 0x41424300);  // Make, "ABC"
    // A SHORT fills the first two bytes of the four-byte value field in either byte order, with
    // padding after it. Writing the orientation through `u32` would put it in the last two bytes
    // when big-endian.
    u16(tiff, 0x0112); u16(tiff, 3); u32(tiff, 1); u16(tiff, orientation); u16(tiff, 0);
    // A zero offset ends the chain of directories.
    u32(tiff, 0);
    Bytes app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // A segment's length counts its own two bytes but not the marker: 10 bytes of prefix and 38 of
    // TIFF data make 48, so 46 is stored. It is written high byte first even when the TIFF data is
    // little-endian, as JPEG requires.
    const std::size_t length = app1.size() - 2;
    app1[2] = static_cast<std::uint8_t>(length >> 8);
    app1[3] = static_cast<std::uint8_t>(length);
    // The first two bytes are the start-of-image marker, which has to stay in front; everything
    // after it follows the new segment unchanged.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Every orientation, in both TIFF byte orders, turned as PIL's exif_transpose turns it.
TEST(DecodeJpeg, TurnedUprightByEveryExifOrientation) {
    QM_REQUIRE_PEER(picturetest::HavePil(), "python3-pil");
    // The source is wider than it is high, so a turn that wrongly keeps or swaps the sides shows
    // in the size.
    RgbaImage stored;
    std::string error;
    ASSERT_TRUE(picture::DecodePicture(ReadFile(DataPath("convert/pcx24_64x48.pcx")), stored, error)) << error;
    Bytes jpeg;
    // Encoded once, so the sixteen files differ only in their Exif segment and a mismatch points
    // to the turning.
    ASSERT_TRUE(picture::EncodeJpeg(stored, 95, jpeg, error)) << error;
    std::vector<std::string> paths;
    std::vector<RgbaImage> ours;
    for (unsigned orientation = 1; orientation <= 8; ++orientation) {
        for (bool big : {false, true}) {
            const Bytes file = WithOrientation(jpeg, orientation, big);
            // TempPath puts a running number in the name, so repeating "exif.jpg" still gives a
            // separate file each time.
            paths.push_back(picturetest::TempPath("exif.jpg"));
            picturetest::WriteFile(paths.back(), file);
            ours.emplace_back();
            ASSERT_TRUE(picture::DecodePicture(file, ours.back(), error)) << error;
            // Orientations 5 to 8 include a quarter turn and swap the sides, 64x48 to 48x64; 1 to
            // 4 only mirror or turn by half.
            EXPECT_EQ(ours.back().width, orientation >= 5 ? 48u : 64u) << orientation;
        }
    }
    std::vector<RgbaImage> pil;
    // The files have to stay on disk until this call has read them, which is why they are removed
    // only in the loop below.
    ASSERT_TRUE(picturetest::PeerDecodeAll(Peer::kPil, paths, pil));
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Each orientation was added twice, little-endian first, so index 9 is 9 / 2 + 1 = 5, the
        // big-endian file. A difference of 0 can be asked for although JPEG is lossy, because both
        // sides decode the same file.
        EXPECT_EQ(picturetest::MaxDifference(ours[i], pil[i]), 0) << "orientation " << i / 2 + 1;
        std::filesystem::remove(paths[i]);
    }
}

}  // namespace

// convert, replace --convert and save-logo -o x.png as a user runs them. Pictures are judged by
// PIL (python3-pil), not by the program's own decoders.
#include "tests/cli/cli_fixture.h"

#include "picture/image.h"
#include "picture/quantise.h"
#include "tests/picture/picture_peer.h"

namespace {

using namespace qmcli;
using picture::RgbaImage;
using picturetest::Peer;

std::string Data(const std::string& relative) { return picturetest::DataPath(relative); }

// Every fourth byte is alpha and keeps its value; only red, green and blue are snapped.
RgbaImage SixBit(RgbaImage image) {
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        if (i % 4 != 3) image.pixels[i] = picture::Snap6(image.pixels[i]);
    return image;
}

// The `w` x `h` window at (x, y).
RgbaImage Window(const RgbaImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    RgbaImage out;
    out.width = w;
    out.height = h;
    for (std::uint32_t row = 0; row < h; ++row) {
        // The pixels of a row lie together, so one start offset and `w` * 4 bytes copy a whole
        // row. Nothing is clipped: the window has to lie inside the image.
        const auto start = image.pixels.begin() + static_cast<std::ptrdiff_t>(image.Offset(x, y + row));
        out.pixels.insert(out.pixels.end(), start, start + static_cast<std::ptrdiff_t>(std::size_t{w} * 4));
    }
    return out;
}

// A picture laid over an opaque colour where its alpha is 0 (the fixtures' alpha is 0 or 255).
RgbaImage OverBackground(RgbaImage image, picture::Rgb background) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        if (image.pixels[i + 3] == 0) {
            image.pixels[i] = background.r;
            image.pixels[i + 1] = background.g;
            image.pixels[i + 2] = background.b;
        }
        // Alpha becomes 255 for every pixel, including those whose colour was kept, so the result
        // is fully opaque like a logo without transparency.
        image.pixels[i + 3] = 255;
    }
    return image;
}

struct TripCase {
    const char* name;
    const char* source;  // under tests/data
    const char* kind;
    // Passed unchanged to both convert and replace, so the two commands work with the same
    // settings.
    std::vector<std::string> options;
    double floor;  // PSNR against the source (dB)
    // A 100x80 source centred in a 640-wide logo starts at x = (640 - 100) / 2 = 270, and at y = 0
    // because the small logo is 80 high.
    std::uint32_t x, y;  // where the source lies in the logo (letterboxed at its own size)
};

void PrintTo(const TripCase& c, std::ostream* os) { *os << c.name; }

class ConvertTrip : public CliTest, public ::testing::WithParamInterface<TripCase> {};

// Converted, replaced and read back: the logo read back as a PNG equals the converted picture
// after the 6-bit step (for JPEG: equals it), and is close to the source.
TEST_P(ConvertTrip, ThroughTheRom) {
    QM_REQUIRE_PEER(picturetest::HavePil(), "python3-pil");
    const TripCase& c = GetParam();
    // Looks for the value of `--as` among the options. It decides both the output extension and
    // how the result is compared further down.
    const bool jpeg = std::find(c.options.begin(), c.options.end(), "jpeg") != c.options.end();
    const std::string converted = In(jpeg ? "converted.jpg" : "converted.bmp");
    std::vector<std::string> args = {"convert", Data(c.source), "--kind", c.kind, "-o", converted};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;

    // Replace is given the source, not the file convert just wrote. The comparison below therefore
    // also shows that both commands make the same picture.
    args = {"replace", Sample("sample.rom"), Data(c.source), "--kind", c.kind, "-o", In("new.rom"), "--convert"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Run({"verify", In("new.rom")}).status, 0);
    ExpectLayoutHolds(In("new.rom"));

    r = Run({"save-logo", In("new.rom"), "--kind", c.kind, "-o", In("back.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<RgbaImage> pictures;
    // The pictures are used by position below: the logo read back, the converted file, then the
    // source.
    ASSERT_TRUE(picturetest::PeerDecodeAll(Peer::kPil, {In("back.png"), converted, Data(c.source)}, pictures));
    const RgbaImage& back = pictures[0];
    const RgbaImage& made = pictures[1];
    ASSERT_EQ(back.width, 640u);
    ASSERT_EQ(back.height, std::string(c.kind) == "small" ? 80u : 480u);
    // No tolerance at all: a single channel off by one fails. A BMP logo comes back with its
    // colours snapped, so the converted file is snapped before comparing, while a JPEG is compared
    // as it is.
    EXPECT_EQ(picturetest::MaxDifference(back, jpeg ? made : SixBit(made)), 0);

    RgbaImage source = pictures[2];
    // The source still has its transparent pixels, but the logo shows the background there. The
    // colour is written out here and must stay equal to the #204060 given in the case table.
    if (std::find(c.options.begin(), c.options.end(), "--background") != c.options.end())
        source = OverBackground(source, {0x20, 0x40, 0x60});
    // Leaves out the bars beside a smaller source, which would distort the PSNR. For a 100x80
    // source at x = 270 this takes columns 270 to 369.
    const RgbaImage shown = Window(back, c.x, c.y, source.width, source.height);
    EXPECT_GE(picturetest::Psnr(shown, source), c.floor);
    std::printf("%s: PSNR %.2f dB against the source\n", c.name, picturetest::Psnr(shown, source));
}

// The lambda at the end turns each case's name into part of the test name, so names must be unique
// and made of characters gtest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ConvertTrip,
    ::testing::Values(
        TripCase{"PngPhoto", "convert/photo_640x480.png", "oem", {}, 27, 0, 0},
        TripCase{"PngPhotoAsJpeg", "convert/photo_640x480.png", "oem", {"--as", "jpeg"}, 42, 0, 0},
        TripCase{"PngPhotoAs256", "convert/photo_640x480.png", "oem", {"--as", "bmp256"}, 34, 0, 0},
        TripCase{"FlatPngWithText", "convert/flat_text_640x480.png", "oem", {"--no-dither"}, 46, 0, 0},
        TripCase{"Bmp24", "pictures/bmp24_100x80.bmp", "small", {}, 45, 270, 0},
        TripCase{"ProgressiveJpeg", "pictures/jpeg_progressive_640x480.jpg", "oem", {}, 35, 0, 0},
        TripCase{"PalettePngWithTransparency", "convert/palette_alpha_640x80.png", "small",
                 {"--background", "#204060", "--no-dither"}, 46, 0, 0},
        TripCase{"Bmp1", "pictures/bmp1_100x80.bmp", "small", {"--no-dither"}, 99, 270, 0},
        TripCase{"Rle8Bmp", "pictures/bmp8_100x80_rle.bmp", "small", {}, 38, 270, 0}),
    [](const ::testing::TestParamInfo<TripCase>& p) { return std::string(p.param.name); });

struct BadCase {
    const char* name;
    Bytes bytes;
    const char* file;   // the name it is given
    const char* error;  // part of the one line on stderr
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The smaller of the two lengths is used because `resize` would otherwise pad a short file with
// zeros instead of cutting it.
Bytes Cut(const std::string& relative, std::size_t keep) {
    Bytes b = ReadAll(Data(relative));
    b.resize(std::min(keep, b.size()));
    return b;
}

// Rewrites the header of a good PNG so that it claims 100000 pixels each way, while the image data
// stays that of a 640x480 picture.
Bytes Claiming100000() {
    Bytes png = ReadAll(Data("convert/flat_text_640x480.png"));
    // 100000 is 0x000186A0, stored high byte first, once for width and once for height. The copy
    // starts at offset 12, past the 8-byte signature and the 4-byte chunk length.
    const std::uint8_t ihdr[] = {'I', 'H', 'D', 'R', 0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0};
    std::copy(std::begin(ihdr), std::end(ihdr), png.begin() + 12);
    // Recomputed so that the header stays consistent and the refusal comes from the size, not from
    // a checksum mismatch.
    std::uint32_t crc = 0xFFFFFFFFu;  // CRC-32 of chunk type and data, as PNG stores it
    // Bytes 12 to 28 are the 4 type bytes and the 13 data bytes of the header chunk; the stored
    // CRC follows at 29.
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= png[i];
        // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    // The shifts run 24, 16, 8, 0, which puts the high byte first.
    for (int i = 0; i < 4; ++i) png[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

class BadPicture : public CliTest, public ::testing::WithParamInterface<BadCase> {};

// One clear line, exit status 1 and no output file, for convert and for replace --convert.
TEST_P(BadPicture, OneLineAndNothingWritten) {
    const BadCase& c = GetParam();
    // Written once and used by both commands, so neither may change or remove it.
    WriteAll(In(c.file), c.bytes);
    const std::vector<std::vector<std::string>> commands = {
        {"convert", In(c.file), "--kind", "oem", "-o", In("out.bmp")},
        {"replace", Sample("sample.rom"), In(c.file), "--kind", "oem", "-o", In("out.rom"), "--convert"},
    };
    for (const auto& args : commands) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find(c.error), std::string::npos) << args[0] << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args[0] << ": " << r.err;
        // The input must be the only file left, which also catches a partly written output. The
        // second command relies on the first having left nothing behind.
        EXPECT_EQ(Files(), std::vector<std::string>{c.file}) << args[0];
    }
}

// `Cut` and `Claiming100000` read their data files while the cases are being registered, before
// any test body runs.
INSTANTIATE_TEST_SUITE_P(
    Pictures, BadPicture,
    ::testing::Values(
        BadCase{"TruncatedPng", Cut("convert/photo_640x480.png", 50000), "photo.png", "damaged PNG"},
        BadCase{"TruncatedJpeg", Cut("pictures/jpeg_640x480.jpg", 5000), "photo.jpg", "truncated JPEG"},
        BadCase{"PngClaiming100000", Claiming100000(), "huge.png", "too large (100000x100000"},
        BadCase{"BmpPalettePastTheEnd", Cut("pictures/bmp4_640x80.bmp", 90), "short.bmp",
                "colour table runs past the end"},
        BadCase{"TruncatedGif", Cut("formats/gif_64x48.gif", 400), "logo.gif", "damaged GIF"},
        BadCase{"TruncatedWebp", Cut("formats/webp_lossy_64x48.webp", 40), "logo.webp", "damaged WebP"},
        BadCase{"TruncatedTiff", Cut("formats/tiff_lzw_64x48.tif", 16), "logo.tif", "damaged TIFF"},
        BadCase{"ZeroSize", Bytes{}, "empty.png", "the file is empty"},
        BadCase{"TextNamedPng", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "text.png",
                "not a picture this program reads"}),
    [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

// Without --convert a picture the checks refuse gets their message, ending with --convert when
// it would take the picture; a file that is no picture is not sent to --convert.
TEST_F(CliTest, RefusedPictureGetsTheConvertHint) {
    // The whole of stderr is compared here, path and final newline included, so any change of
    // wording shows up.
    Result r = Run({"replace", Sample("sample.rom"), Data("convert/photo_640x480.png"), "--kind", "oem",
                    "-o", In("out.rom")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quilmark-cli: " + Data("convert/photo_640x480.png") +
                         ": Error: Only BMP, JPG and PCX image files are supported (the content "
                         "is PNG; --convert takes it)\n");

    // This BMP is readable but has the wrong depth for the small logo, so the hint speaks of
    // making one that fits. The newline in the expected text shows that the hint ends the line.
    r = Run({"replace", Sample("sample.rom"), Data("pictures/bmp24_100x80.bmp"), "--kind", "small", "-o",
             In("out.rom")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: Not a valid BMP file (the BMP has 24 bits per pixel; the small "
                         "logo takes a 16-colour (4-bit) BMP; --convert makes one that fits)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    // Three bytes of text under a .png name: the content decides, not the extension, so no hint
    // may appear.
    WriteAll(In("notes.png"), Bytes{'h', 'i', '\n'});
    r = Run({"replace", Sample("sample.rom"), In("notes.png"), "--kind", "oem", "-o", In("out.rom")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("--convert"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(In("out.rom")));
}

// Mistakes in the command line end with status 2, unlike the status 1 of a picture that can't be
// used.
TEST_F(CliTest, ConvertUsageErrors) {
    // The sources are good pictures, so only the arguments can be at fault: JPEG for the small
    // logo, an output name that doesn't suit the format, a refused fit or colour value, and
    // `--fit` without `--convert`.
    const std::vector<std::vector<std::string>> cases = {
        {"convert", Data("convert/photo_640x480.png"), "--kind", "small", "-o", In("x.jpg"), "--as", "jpeg"},
        {"convert", Data("convert/photo_640x480.png"), "--kind", "oem", "-o", In("x.png")},
        {"convert", Data("convert/photo_640x480.png"), "--kind", "oem", "-o", In("x.bmp"), "--as", "jpeg"},
        {"convert", Data("convert/photo_640x480.png"), "--kind", "oem", "-o", In("x.bmp"), "--fit", "fill"},
        {"convert", Data("convert/photo_640x480.png"), "--kind", "oem", "-o", In("x.bmp"), "--background", "pink"},
        {"replace", Sample("sample.rom"), Data("convert/photo_640x480.png"), "--kind", "oem", "-o", In("x.rom"),
         "--fit", "crop"},
    };
    for (const auto& args : cases) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
        // The inputs are read from the data folders, so the test's own folder has to stay entirely
        // empty.
        EXPECT_TRUE(Files().empty()) << args.back();
    }
}

}  // namespace

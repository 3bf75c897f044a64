#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "logo/logo_check.h"
#include "platform/headless_message_box.h"
#include "tests/logo/picture_files.h"
#include "tests/support/memory_limit.h"

namespace {

using logotest::Bytes;
using platform::MessageButtons;
using platform::MessageResult;

// Shown for BMP and PCX pictures, where 640x480 is the size wanted; the longer text below is for
// JPEG, which may have three sizes. The tests compare the whole string, so the newline, the tab
// and the blank before the full stop count.
const std::string kW1 =
    "Warning: It may be generated unexpected error \n\tbecause the image Size not be 640x480 .";
const std::string kW2 =
    "Warning: It may be generated unexpected error \n\tbecause the image Size not be "
    "640x480,\n\t800x600, or 1024x768 .";

constexpr auto OK = MessageButtons::kOk;
constexpr auto OC = MessageButtons::kOkCancel;
constexpr auto Go = MessageResult::kOk;
constexpr auto Stop = MessageResult::kCancel;

// What a box is expected to show. There is no icon here because the test wants the warning icon on
// each box, those that begin with "Error" included.
struct Box {
    std::string text;
    MessageButtons buttons;
};

struct CheckCase {
    const char* name;
    const char* file;                    // fixture; "" for a path that does not exist
    std::function<Bytes(Bytes)> derive;  // makes the file from the fixture; empty: as it is
    LogoFormat code;
    int kind;  // -1 none, 0 full-screen logo, 1 small logo
    std::vector<MessageResult> answers;
    std::vector<Box> boxes;
    bool result;
    std::uint16_t width = 0;  // checked when result is true
    std::uint16_t height = 0;
};

// Like the helpers after it, this returns a function from fixture bytes to file bytes, which runs
// only when the case does. resize fills the new part with zeros, so the picture itself stays as it
// was and only the file grows.
std::function<Bytes(Bytes)> PadTo(std::size_t size) {
    return [size](Bytes b) { b.resize(size, 0); return b; };
}
// count may not exceed the fixture's length, as the unsigned subtraction would wrap round to a
// huge size.
std::function<Bytes(Bytes)> CutBy(std::size_t count) {
    return [count](Bytes b) { b.resize(b.size() - count); return b; };
}
std::function<Bytes(Bytes)> CutTo(std::size_t size) {
    return [size](Bytes b) { b.resize(size); return b; };
}
// Writes over four bytes in place, so offset + 4 must lie within the fixture. The rows use the BMP
// header fields at 10 (start of the pixels), 14 (length of the info header), 18 (width), 22
// (height), 30 (compression) and 46 (colours used).
std::function<Bytes(Bytes)> Patch32(std::size_t offset, std::uint32_t value) {
    return [=](Bytes b) { qm::StoreLe32(b.data() + offset, value); return b; };
}
// Overwrites without inserting: the file keeps its length and what lies behind the patch stays
// where it was. The patch has to end inside the fixture, because std::copy does not grow the
// vector.
std::function<Bytes(Bytes)> PatchBytes(std::size_t offset, Bytes bytes) {
    return [=](Bytes b) { std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(offset)); return b; };
}
// The fixture's bytes are dropped. The row still names a file, because an empty name stands for a
// missing picture and derive would then not run.
std::function<Bytes(Bytes)> Replace(Bytes bytes) {
    return [bytes](Bytes) { return bytes; };
}

// Two spellings of one message: BMP in capitals comes from the codes that keep a BMP as it is, bmp
// in small letters from the check for GRFX and the small logo. The text is compared exactly, so
// the two cannot be merged.
const Box kNotBmp{"Error: Not a valid BMP file", OK};
const Box kNotBmpLower{"Error: Not a valid bmp file", OK};
const Box kUncompressed{"Error: Only uncompressed bitmaps are supported", OK};
const Box kFit{"Error: The image wouldn't fit on the screen", OK};
const Box kEven{"Error: Only bitmaps with even width supported", OK};
const Box kOnly640x80{"Error: Only 640*80 16-color bitmaps are supported", OK};
// The text says 150K, but the limit that the table pins down is 155648 bytes: GrfxLengthLimit
// passes with that length and GrfxLengthLimitPlusOne fails with 155649.
const Box k150K{"Error. Doesn't support bmp files larger than 150K", OK};
const Box kPcxColours{"Error: Only 256 color images are supported", OK};
const Box kSize{"Error: Size of the image must be 640x480", OK};

// Frame header of a 640 x 480 picture: length 17, precision 8, height, width, 3 components.
const Bytes kSof640x480 = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03};
// Appends ten bytes of the frame header: 0x01E0 is 480 and 0x0280 is 640. Its length field
// promises 17 bytes, 8 of them present here; the other 9, three for each component, come from
// WholeJpeg.
Bytes Jpeg(Bytes head) {
    head.insert(head.end(), kSof640x480.begin(), kSof640x480.end());
    return head;
}
// The JFIF segment the logo load looks for at byte 2, and a whole file around a head: the
// frame header's 9 component bytes, then the end-of-image marker.
const Bytes kJfif = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
// start has to be two bytes long, so that the JFIF segment begins at byte 2 and its letters land
// on bytes 6 to 9. Segments in rest come between it and the frame header, which lets a row test
// that the scan steps over them.
Bytes WholeJpeg(Bytes start, Bytes rest) {
    start.insert(start.end(), kJfif.begin(), kJfif.end());
    start.insert(start.end(), rest.begin(), rest.end());
    Bytes file = Jpeg(start);
    for (int i = 0; i < 9; ++i) file.push_back(0x11);
    file.insert(file.end(), {0xFF, 0xD9});
    return file;
}
std::function<Bytes(Bytes)> CutToHalf() {
    return [](Bytes b) { b.resize(b.size() / 2); return b; };
}

// The rows copy the strings and boxes defined above, so those have to stay ahead of the table.
// Example of a derived size: a height of -80 is stored as 0xFFFFFFB0, and its low 16 bits, 0xFFB0,
// are 65456. The 256-colour check lets that through after the warning, while a top-down picture is
// refused by the 16-colour check after the warning and by the GRFX check at once. In
// GrfxPaletteCut the headers take 54 bytes and two colours 8 more, so 61 bytes is one short.
const CheckCase kCases[] = {
    // 256-colour BMP, put in unchanged.
    {"Bmp256Screen", "bmp8_640x480.bmp", {}, LOGO_BMP, 0, {}, {}, true, 640, 480},
    {"Bmp256OtherSizeOk", "bmp8_100x80.bmp", {}, LOGO_BMP, 0, {Go}, {{kW1, OC}}, true, 100, 80},
    {"Bmp256OtherSizeCancel", "bmp8_100x80.bmp", {}, LOGO_BMP, 0, {Stop}, {{kW1, OC}}, false},
    {"Bmp256TopDownOnlyWarns", "bmp8_100x80.bmp", Patch32(22, static_cast<std::uint32_t>(-80)),
     LOGO_BMP, 0, {Go}, {{kW1, OC}}, true, 100, 65456},
    {"Bmp256Given16", "bmp4_640x480.bmp", {}, LOGO_BMP, 0, {},
     {{"Error: Only 256 color bitmaps are supported", OK}}, false},
    {"Bmp256Rle", "bmp8_100x80_rle.bmp", {}, LOGO_BMP, 0, {}, {kUncompressed}, false},
    {"Bmp256NotBmp", "jpeg_640x480.jpg", {}, LOGO_BMP, 0, {}, {kNotBmp}, false},
    {"Bmp256ShortHeader", "bmp8_100x80.bmp", CutTo(33), LOGO_BMP, 0, {}, {kNotBmp}, false},
    // Rows that end early, a colour table past the end, and reserved bytes the logo load would
    // read as the JFIF of a JPEG.
    {"Bmp256RowsCut", "bmp8_640x480.bmp", CutBy(1), LOGO_BMP, 0, {}, {kNotBmp}, false},
    {"Bmp256PixelOffsetPastEnd", "bmp8_100x80.bmp", Patch32(10, 0xFFFFFFF0u), LOGO_BMP, 0, {},
     {kNotBmp}, false},
    {"Bmp256PaletteCut", "bmp8_100x80.bmp", CutTo(600), LOGO_BMP, 0, {}, {kNotBmp}, false},
    {"Bmp256JfifInReserved", "bmp8_640x480.bmp", PatchBytes(6, {'J', 'F', 'I', 'F'}), LOGO_BMP, 0,
     {}, {kNotBmp}, false},
    {"Bmp256Empty", "bmp8_100x80.bmp", CutTo(0), LOGO_BMP, 0, {},
     {{"Error opening image file", OK}}, false},
    {"Bmp256Missing", "", {}, LOGO_BMP, 0, {}, {{"Unable to open image file", OK}}, false},

    // 16-colour BMP kept as BMP: the warning only when neither side matches the screen.
    {"Bmp16FullHeight", "bmp4_100x480.bmp", {}, LOGO_BMP16, 0, {}, {}, true, 100, 480},
    {"Bmp16SmallOk", "bmp4_320x200.bmp", {}, LOGO_BMP16, 0, {Go}, {{kW1, OC}}, true, 320, 200},
    {"Bmp16SmallCancel", "bmp4_320x200.bmp", {}, LOGO_BMP16, 0, {Stop}, {{kW1, OC}}, false},
    {"Bmp16TooWide", "bmp4_800x480.bmp", {}, LOGO_BMP16, 0, {}, {kSize}, false},
    {"Bmp16TooHigh", "bmp4_640x600.bmp", {}, LOGO_BMP16, 0, {}, {kSize}, false},
    {"Bmp16TopDown", "bmp4_100x80_topdown.bmp", {}, LOGO_BMP16, 0, {Go}, {{kW1, OC}, kSize},
     false},
    {"Bmp16Given256", "bmp8_100x80.bmp", {}, LOGO_BMP16, 0, {},
     {{"Error: Only 16 color bitmaps are supported", OK}}, false},
    {"Bmp16Compressed", "bmp4_320x200.bmp", Patch32(30, 2), LOGO_BMP16, 0, {}, {kUncompressed},
     false},
    {"Bmp16ShortHeader", "bmp4_320x200.bmp", CutTo(20), LOGO_BMP16, 0, {}, {kNotBmp}, false},
    {"Bmp16RowsCut", "bmp4_100x480.bmp", CutBy(3), LOGO_BMP16, 0, {}, {kNotBmp}, false},
    {"Bmp16RowPaddingCut", "bmp4_100x480.bmp", CutBy(2), LOGO_BMP16, 0, {}, {}, true, 100, 480},

    // 256-colour PCX.
    {"PcxScreen", "pcx8_640x480.pcx", {}, LOGO_PCX, 0, {}, {}, true, 640, 480},
    {"PcxOtherSizeOk", "pcx8_100x80.pcx", {}, LOGO_PCX, 0, {Go}, {{kW1, OC}}, true, 100, 80},
    {"PcxOtherSizeCancel", "pcx8_100x80.pcx", {}, LOGO_PCX, 0, {Stop}, {{kW1, OC}}, false},
    {"Pcx1Bit", "pcx1_640x480.pcx", {}, LOGO_PCX, 0, {}, {kPcxColours}, false},
    {"PcxShort", "pcx8_640x480.pcx", CutTo(11), LOGO_PCX, 0, {}, {kPcxColours}, false},
    {"PcxEncodingZero", "pcx8_640x480.pcx", PatchBytes(2, {0}), LOGO_PCX, 0, {}, {{kMsgPcxNotRle, OK}},
     false},
    {"PcxNotPcx", "pcx8_640x480.pcx", PatchBytes(0, {0x0B}), LOGO_PCX, 0, {}, {{kMsgPcxNotValid, OK}},
     false},
    {"PcxThreePlanes", "pcx8_100x80.pcx", PatchBytes(65, {3}), LOGO_PCX, 0, {}, {kPcxColours}, false},
    {"PcxLinesShorterThanWidth", "pcx8_100x80.pcx", PatchBytes(66, {99, 0}), LOGO_PCX, 0, {},
     {{kMsgPcxNotValid, OK}}, false},
    {"PcxDataCut", "pcx8_640x480.pcx", CutToHalf(), LOGO_PCX, 0, {}, {{kMsgPcxTruncated, OK}}, false},
    {"PcxNoPalette", "pcx8_100x80.pcx", CutBy(769), LOGO_PCX, 0, {}, {{kMsgPcxNoPalette, OK}}, false},
    {"PcxHeaderCut", "pcx8_100x80.pcx", CutTo(100), LOGO_PCX, 0, {}, {{kMsgPcxNotValid, OK}}, false},
    // Xmin 10, Ymin 20, Xmax 649, Ymax 499: the size is the difference plus one.
    {"PcxOriginNotZero", "pcx8_640x480.pcx", PatchBytes(4, {10, 0, 20, 0, 0x89, 0x02, 0xF3, 0x01}),
     LOGO_PCX, 0, {}, {}, true, 640, 480},

    // JPEG: the frame header is found behind APP0 and DQT; a missing one fails silently.
    {"Jpeg640", "jpeg_640x480.jpg", {}, LOGO_JPEG, 0, {}, {}, true, 640, 480},
    {"Jpeg800", "jpeg_800x600.jpg", {}, LOGO_JPEG, 0, {}, {}, true, 800, 600},
    {"Jpeg1024", "jpeg_1024x768.jpg", {}, LOGO_JPEG, 0, {}, {}, true, 1024, 768},
    {"JpegProgressive", "jpeg_progressive_640x480.jpg", {}, LOGO_JPEG, 0, {}, {}, true, 640, 480},
    {"JpegFillBytes", "jpeg_fill_1024x768.jpg", {}, LOGO_JPEG, 0, {}, {}, true, 1024, 768},
    {"JpegOtherSizeOk", "jpeg_1024x600.jpg", {}, LOGO_JPEG, 0, {Go}, {{kW2, OC}}, true, 1024, 600},
    {"JpegOtherSizeCancel", "jpeg_1024x600.jpg", {}, LOGO_JPEG, 0, {Stop}, {{kW2, OC}}, false},
    {"JpegScanFirst", "jpeg_sos_first.jpg", {}, LOGO_JPEG, 0, {}, {}, false},
    {"JpegNoStartOfImage", "bmp8_100x80.bmp", {}, LOGO_JPEG, 0, {}, {}, false},
    {"JpegSegmentPastEnd", "jpeg_640x480.jpg", CutTo(30), LOGO_JPEG, 0, {}, {}, false},
    // A segment length below 2 ends the scan, though a frame header follows.
    {"JpegSegmentLengthOne", "jpeg_640x480.jpg", Replace(Jpeg({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01})),
     LOGO_JPEG, 0, {}, {}, false},
    {"JpegSegmentLengthTwo", "jpeg_640x480.jpg", Replace(WholeJpeg({0xFF, 0xD8}, {0xFF, 0xE1, 0x00, 0x02})),
     LOGO_JPEG, 0, {}, {}, true, 640, 480},
    // Byte 0 is not looked at; 0xC4, 0xC8 and 0xCC are segments, not frame headers.
    {"JpegByteZeroAndC4C8CCSegments", "jpeg_640x480.jpg",
     Replace(WholeJpeg({0x00, 0xD8}, {0xFF, 0xC4, 0, 2, 0xFF, 0xC8, 0, 2, 0xFF, 0xCC, 0, 2})),
     LOGO_JPEG, 0, {}, {}, true, 640, 480},
    // What the logo load would not know as a JPEG, and files cut short.
    {"JpegExifNotJfif", "jpeg_640x480.jpg", PatchBytes(6, {'E', 'x', 'i', 'f'}), LOGO_JPEG, 0, {},
     {{kMsgJpegNotJfif, OK}}, false},
    {"JpegFrameOnly", "jpeg_640x480.jpg", Replace(Jpeg({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02})),
     LOGO_JPEG, 0, {}, {{kMsgJpegNotJfif, OK}}, false},
    {"JpegNoImageEnd", "jpeg_640x480.jpg", CutBy(2), LOGO_JPEG, 0, {}, {{kMsgJpegTruncated, OK}}, false},
    {"JpegCutInItsScan", "jpeg_640x480.jpg", CutToHalf(), LOGO_JPEG, 0, {}, {{kMsgJpegTruncated, OK}},
     false},
    {"JpegProgressiveCut", "jpeg_progressive_640x480.jpg", CutToHalf(), LOGO_JPEG, 0, {},
     {{kMsgJpegTruncated, OK}}, false},
    {"JpegFrameHeaderCut", "jpeg_640x480.jpg", Replace(Bytes(kSof640x480.begin(), kSof640x480.end() - 1)),
     LOGO_JPEG, 0, {}, {}, false},
    {"JpegEmpty", "jpeg_640x480.jpg", CutTo(0), LOGO_JPEG, 0, {},
     {{"Error opening image file", OK}}, false},

    // 16-colour BMP converted to GRFX, full-screen logo.
    {"GrfxOem320x200", "bmp4_320x200.bmp", {}, LOGO_GRFX, 0, {}, {}, true, 320, 200},
    {"GrfxOemScreen", "bmp4_640x480.bmp", {}, LOGO_GRFX, 0, {}, {}, true, 640, 480},
    {"GrfxLengthLimit", "bmp4_640x480.bmp", PadTo(155648), LOGO_GRFX, 0, {}, {}, true, 640, 480},
    {"GrfxLengthLimitPlusOne", "bmp4_640x480.bmp", PadTo(155649), LOGO_GRFX, 0, {}, {k150K},
     false},
    {"GrfxTooHighOem", "bmp4_640x600.bmp", {}, LOGO_GRFX, 0, {}, {k150K}, false},
    {"GrfxColoursUsed2", "bmp4_100x80_cu2.bmp", {}, LOGO_GRFX, 0, {}, {}, true, 100, 80},
    {"GrfxHeader124", "bmp4_100x80_v5.bmp", {}, LOGO_GRFX, 0, {}, {}, true, 100, 80},
    {"GrfxImageMagick", "bmp4_100x80_im124.bmp", {}, LOGO_GRFX, 0, {}, {}, true, 100, 80},
    {"GrfxHeader108", "bmp4_100x80_v5.bmp", Patch32(14, 108), LOGO_GRFX, 0, {}, {}, true, 100, 80},
    {"GrfxHeader12", "bmp4_100x80_v5.bmp", Patch32(14, 12), LOGO_GRFX, 0, {}, {kNotBmpLower}, false},
    {"GrfxHeader64", "bmp4_100x80_v5.bmp", Patch32(14, 64), LOGO_GRFX, 0, {}, {kNotBmpLower}, false},
    // Without the small logo the height limit is 480, the width limit 640 for every kind.
    {"GrfxOem481", "bmp4_100x480.bmp", Patch32(22, 481), LOGO_GRFX, 0, {}, {kFit}, false},
    {"GrfxNoKind480", "bmp4_100x480.bmp", {}, LOGO_GRFX, -1, {}, {}, true, 100, 480},
    {"GrfxTooWide", "bmp4_100x80_cu2.bmp", Patch32(18, 642), LOGO_GRFX, 0, {}, {kFit}, false},
    {"GrfxTopDown", "bmp4_100x80_topdown.bmp", {}, LOGO_GRFX, 0, {}, {kFit}, false},
    {"GrfxOddWidth", "bmp4_639x80.bmp", {}, LOGO_GRFX, 0, {}, {kEven}, false},
    {"GrfxGiven256", "bmp8_100x80.bmp", {}, LOGO_GRFX, 0, {}, {kOnly640x80}, false},
    {"GrfxCompressed", "bmp4_320x200.bmp", Patch32(30, 2), LOGO_GRFX, 0, {}, {kUncompressed}, false},
    {"GrfxNotBmp", "pcx8_100x80.pcx", {}, LOGO_GRFX, 0, {}, {kNotBmpLower}, false},
    {"GrfxShortHeader", "bmp4_100x80_cu2.bmp", CutTo(53), LOGO_GRFX, 0, {}, {kNotBmpLower}, false},
    {"GrfxPaletteCut", "bmp4_100x80_cu2.bmp", CutTo(61), LOGO_GRFX, 0, {}, {kNotBmpLower}, false},
    {"GrfxTooManyColours", "bmp4_100x80_cu2.bmp", Patch32(46, 17), LOGO_GRFX, 0, {}, {kNotBmpLower}, false},
    // The last row needs only its 50 pixel bytes, not the 2 padding bytes behind them.
    {"GrfxRowPaddingCut", "bmp4_100x80_cu2.bmp", CutBy(2), LOGO_GRFX, 0, {}, {}, true, 100, 80},
    {"GrfxRowsCut", "bmp4_100x80_cu2.bmp", CutBy(3), LOGO_GRFX, 0, {}, {kNotBmpLower}, false},
    {"GrfxPixelOffsetPastEnd", "bmp4_100x80_cu2.bmp", Patch32(10, 0xFFFFFFF0u), LOGO_GRFX, 0, {}, {kNotBmpLower}, false},
    {"GrfxEmpty", "bmp4_100x80_cu2.bmp", CutTo(0), LOGO_GRFX, 0, {}, {{"Error opening bmp file", OK}}, false},
    {"GrfxMissing", "", {}, LOGO_GRFX, 0, {}, {{"Unable to open image file", OK}}, false},

    // Small logo: every picture is checked as a 16-colour BMP of at most 640 x 80.
    {"Small640x80", "bmp4_640x80.bmp", {}, LOGO_BMP, 1, {}, {}, true, 640, 80},
    {"Small640x81", "bmp4_640x81.bmp", {}, LOGO_GRFX, 1, {}, {kFit}, false},
    {"Small320x200", "bmp4_320x200.bmp", {}, LOGO_BMP16, 1, {}, {kFit}, false},
    {"Small639x80", "bmp4_639x80.bmp", {}, LOGO_GRFX, 1, {}, {kEven}, false},
    {"Small256Colours", "bmp8_100x80.bmp", {}, LOGO_BMP, 1, {}, {kOnly640x80}, false},
    {"Small24Bit", "bmp24_100x80.bmp", {}, LOGO_BMP, 1, {}, {kOnly640x80}, false},
    {"Small1Bit", "bmp1_100x80.bmp", {}, LOGO_BMP, 1, {}, {kOnly640x80}, false},
    {"SmallJpeg", "jpeg_640x480.jpg", {}, LOGO_JPEG, 1, {}, {kNotBmpLower}, false},
    {"SmallLargeJpeg", "jpeg_640x480.jpg", PadTo(160000), LOGO_JPEG, 1, {}, {k150K}, false},

    // A code outside 0 to 4 checks nothing and gives no body.
    {"UnknownCode", "bmp8_640x480.bmp", {}, 5, 0, {}, {}, false},
};

class CheckPicture : public ::testing::TestWithParam<CheckCase> {
protected:
};

TEST_P(CheckPicture, ShowsTheBoxesInOrderAndGivesTheResult) {
    const CheckCase& c = GetParam();
    logotest::TempDir dir;
    std::string path = dir.File("missing.bmp");
    if (*c.file != '\0') {
        path = logotest::PicturePath(c.file);
        if (c.derive) path = dir.Write("derived", c.derive(logotest::Picture(c.file)));
    }
    platform::HeadlessMessageBox box;
    platform::ScopedMessageBox scope(box);
    for (MessageResult a : c.answers) box.QueueAnswer(a);
    CLogo logo;
    EXPECT_EQ(platform::ShowOutcome(logo.CheckPicture(path.c_str(), c.code,
                                                      c.kind == 1 ? LOGO_TYPE_SMALL : LOGO_TYPE_OEM)),
              c.result);

    ASSERT_EQ(box.Shown().size(), c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
        EXPECT_EQ(box.Shown()[i].request.text, c.boxes[i].text) << i;
        EXPECT_EQ(box.Shown()[i].request.buttons, c.boxes[i].buttons) << i;
        EXPECT_EQ(box.Shown()[i].request.icon, platform::MessageIcon::kWarning) << i;
    }
    EXPECT_EQ(box.PendingAnswers(), 0u);
    if (c.kind == 1) {
        EXPECT_EQ(logo.m_nFormat, LOGO_GRFX);
    }
    if (c.result) {
        EXPECT_EQ(logo.m_wWidth, c.width);
        EXPECT_EQ(logo.m_wHeight, c.height);
    }
}

// GoogleTest takes the row's name into the test name, so names have to be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pictures, CheckPicture, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CheckPictureBody, PutInUnchangedCodesHoldTheFileAsBody) {
    for (auto [file, code] : {std::pair{"bmp8_640x480.bmp", LOGO_BMP},
                              std::pair{"jpeg_640x480.jpg", LOGO_JPEG},
                              std::pair{"pcx8_640x480.pcx", LOGO_PCX},
                              std::pair{"bmp4_100x480.bmp", LOGO_BMP16}}) {
        CLogo logo;
        ASSERT_TRUE(platform::ShowOutcome(logo.CheckPicture(logotest::PicturePath(file).c_str(), code, LOGO_TYPE_OEM))) << file;
        ASSERT_TRUE(logo.BuildGrfx());
        const Bytes file_bytes = logotest::Picture(file);
        ASSERT_EQ(logo.m_nBodySize, file_bytes.size()) << file;
        EXPECT_TRUE(std::equal(file_bytes.begin(), file_bytes.end(), logo.m_pBody)) << file;
    }
}

TEST(CheckPictureBody, APictureLargerThanAnyLogoIsRefusedBeforeItIsRead) {
    logotest::TempDir dir;
    const std::string path = dir.File("huge");
    // Sparse: 6 GiB that are never read, under a 64 MiB limit.
    ASSERT_TRUE(qmtest::MakeSparseFile(path, 6ull << 30));
    const std::pair<LogoFormat, const char*> cases[] = {
        {LOGO_BMP, kMsgPictureTooLarge}, {LOGO_JPEG, kMsgPictureTooLarge},
        {LOGO_PCX, kMsgPictureTooLarge}, {LOGO_BMP16, kMsgPictureTooLarge},
        {LOGO_GRFX, kMsgBmpOver150K}};
    for (const auto& [code, message] : cases) {
        SCOPED_TRACE(int{code});
        EXPECT_TRUE(qmtest::RunWithMemoryLimit(64u << 20, [&, code = code, message = message] {
            platform::HeadlessMessageBox box;
            platform::ScopedMessageBox scope(box);
            CLogo logo;
            return !platform::ShowOutcome(logo.CheckPicture(path.c_str(), code, LOGO_TYPE_OEM)) && box.Shown().size() == 1 &&
                   box.Shown()[0].request.text == message;
        }));
    }
    // One byte above the limit, given whole: refused the same way.
    platform::HeadlessMessageBox box;
    platform::ScopedMessageBox scope(box);
    CLogo logo;
    EXPECT_FALSE(platform::ShowOutcome(logo.CheckPictureFile(Bytes(kLogoMaxBodySize + 1, 0), LOGO_BMP, LOGO_TYPE_OEM)));
    ASSERT_EQ(box.Shown().size(), 1u);
    EXPECT_EQ(box.Shown()[0].request.text, kMsgPictureTooLarge);
}

TEST(CheckPictureBody, AFileGivenWholeIsCheckedAsTheSameFileRead) {
    for (auto [file, code] : {std::pair{"bmp8_100x80.bmp", LOGO_BMP}, std::pair{"bmp4_320x200.bmp", LOGO_GRFX},
                              std::pair{"jpeg_1024x600.jpg", LOGO_JPEG}, std::pair{"pcx8_100x80.pcx", LOGO_PCX}}) {
        platform::HeadlessMessageBox box;
        platform::ScopedMessageBox scope(box);
        box.QueueAnswer(MessageResult::kOk);
        CLogo read;
        CLogo given;
        ASSERT_TRUE(platform::ShowOutcome(read.CheckPicture(logotest::PicturePath(file).c_str(), code, LOGO_TYPE_OEM))) << file;
        box.QueueAnswer(MessageResult::kOk);
        ASSERT_TRUE(platform::ShowOutcome(given.CheckPictureFile(logotest::Picture(file), code, LOGO_TYPE_OEM))) << file;
        ASSERT_TRUE(read.BuildGrfx());
        ASSERT_TRUE(given.BuildGrfx());
        EXPECT_EQ(Bytes(read.m_pBody, read.m_pBody + read.m_nBodySize),
                  Bytes(given.m_pBody, given.m_pBody + given.m_nBodySize)) << file;
    }
}

TEST(CheckPictureBody, ColoursUsedGiveThePaletteCount) {
    for (auto [file, colours] : {std::pair{"bmp4_320x200.bmp", 16}, std::pair{"bmp4_100x80_cu2.bmp", 2}}) {
        CLogo logo;
        ASSERT_TRUE(platform::ShowOutcome(logo.CheckPicture(logotest::PicturePath(file).c_str(), LOGO_GRFX, LOGO_TYPE_OEM)));
        EXPECT_EQ(logo.m_wColors, colours) << file;
    }
}

TEST(CheckPictureBody, AFailedCheckLeavesNothingToHandOver) {
    platform::HeadlessMessageBox box;
    platform::ScopedMessageBox scope(box);
    CLogo logo;
    ASSERT_TRUE(platform::ShowOutcome(logo.CheckPicture(logotest::PicturePath("bmp8_640x480.bmp").c_str(), LOGO_BMP, LOGO_TYPE_OEM)));
    EXPECT_NE(logo.m_pBody, nullptr);
    EXPECT_FALSE(platform::ShowOutcome(logo.CheckPicture(logotest::PicturePath("bmp8_100x80.bmp").c_str(), LOGO_GRFX, LOGO_TYPE_OEM)));
    EXPECT_EQ(logo.m_pBody, nullptr);
    EXPECT_EQ(logo.m_nBodySize, 0u);
    // No checked 16-colour BMP: nothing to build.
    EXPECT_FALSE(logo.BuildGrfx());
}

}  // namespace

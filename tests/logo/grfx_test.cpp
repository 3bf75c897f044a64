#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "grfx/grfx.h"
#include "logo/logo_check.h"
#include "platform/headless_message_box.h"
#include "tests/logo/picture_files.h"
#include "tests/support/peer.h"

namespace {

using logotest::Bytes;
using qm::LoadLe16;
using qm::LoadLe32;

// The GRFX body CLogo builds from a fixture as the full-screen logo.
Bytes BuildFrom(const std::string& file) {
    CLogo logo;
    if (!logo.CheckPicture(logotest::PicturePath(file).c_str(), LOGO_GRFX, LOGO_TYPE_OEM).Ok() || !logo.BuildGrfx())
        return {};
    return Bytes(logo.m_pBody, logo.m_pBody + logo.m_nBodySize);
}

Bytes ToBmp(const Bytes& body) {
    Bytes bmp;
    EXPECT_TRUE(grfx::GrfxToBmp(body, bmp));
    return bmp;
}

TEST(Grfx, FullWidthSmallLogoLayout) {
    const Bytes body = BuildFrom("bmp4_640x80.bmp");
    ASSERT_EQ(body.size(), 25686u);
    const std::uint8_t* p = body.data();
    EXPECT_EQ(std::string(p, p + 4), "GRFX");
    EXPECT_EQ(LoadLe16(p + 4), 0x0101);
    EXPECT_EQ(LoadLe16(p + 6), 8);
    EXPECT_EQ(LoadLe32(p + 8), 0u);
    EXPECT_EQ(LoadLe16(p + 12), 78);
    EXPECT_EQ(LoadLe32(p + 14), 0u);  // left and top
    EXPECT_EQ(LoadLe16(p + 18), 640);
    EXPECT_EQ(LoadLe16(p + 20), 80);
    EXPECT_EQ(LoadLe16(p + 22), 0x8000);
    EXPECT_EQ(LoadLe16(p + 24), 0);
    EXPECT_EQ(LoadLe16(p + 26), 16);
    EXPECT_EQ(Bytes(p + 28, p + 32), (Bytes{0x00, 'Q', 'O', 'Z'}));
    EXPECT_EQ(LoadLe16(p + 80), 0);
    EXPECT_EQ(std::string(p + 82, p + 86), "NEWL");
    // The pixel data starts at 8 plus the header length.
    EXPECT_EQ(8u + LoadLe16(p + 12), 86u);

    // Top GRFX row = last row stored in the BMP; bottom GRFX row = first stored row.
    const Bytes bmp = logotest::Picture("bmp4_640x80.bmp");
    const std::uint32_t pixels = LoadLe32(bmp.data() + 10);
    EXPECT_TRUE(std::equal(p + 86, p + 86 + 320, bmp.data() + pixels + 79 * 320));
    EXPECT_TRUE(std::equal(p + 86 + 79 * 320, p + 86 + 80 * 320, bmp.data() + pixels));
}

TEST(Grfx, ScreenPictureReadsBackWithSixteenColours) {
    const Bytes body = BuildFrom("bmp4_640x480.bmp");
    ASSERT_EQ(body.size(), 153686u);
    const Bytes bmp = ToBmp(body);
    ASSERT_EQ(bmp.size(), 153718u);
    EXPECT_EQ(LoadLe32(bmp.data() + 2), 153718u);
    EXPECT_EQ(LoadLe32(bmp.data() + 10), 118u);
    EXPECT_EQ(LoadLe32(bmp.data() + 14), 40u);
    EXPECT_EQ(LoadLe16(bmp.data() + 26), 1);
    EXPECT_EQ(LoadLe16(bmp.data() + 28), 4);
    EXPECT_EQ(LoadLe32(bmp.data() + 46), 0u);
    // Pixel rows come back exactly where they were.
    const Bytes source = logotest::Picture("bmp4_640x480.bmp");
    EXPECT_TRUE(std::equal(source.begin() + 118, source.end(), bmp.begin() + 118));
}

TEST(Grfx, TwoColoursAndPaddedRows) {
    const Bytes body = BuildFrom("bmp4_100x80_cu2.bmp");
    ASSERT_EQ(body.size(), 38u + 6 + 80 * 50);
    const Bytes bmp = ToBmp(body);
    EXPECT_EQ(LoadLe32(bmp.data() + 46), 2u);
    EXPECT_EQ(LoadLe32(bmp.data() + 10), 62u);
    ASSERT_EQ(bmp.size(), 62u + 80 * 52);
    // GRFX rows are 50 bytes; BMP rows 52, the last two zero.
    for (std::size_t row = 0; row < 80; ++row) {
        EXPECT_EQ(bmp[62 + row * 52 + 50], 0);
        EXPECT_EQ(bmp[62 + row * 52 + 51], 0);
        const std::uint8_t* grfxRow = body.data() + 44 + (79 - row) * 50;
        EXPECT_TRUE(std::equal(grfxRow, grfxRow + 50, bmp.begin() + 62 + row * 52)) << row;
    }
}

TEST(Grfx, IntensitiesKeepTheirTopSixBits) {
    // Palette entries 1 (255, 255, 255) and 2 (4, 8, 12) of the fixtures.
    const Bytes body = BuildFrom("bmp4_320x200.bmp");
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(Bytes(body.begin() + 35, body.begin() + 41), (Bytes{63, 63, 63, 1, 2, 3}));
    const Bytes bmp = ToBmp(body);
    EXPECT_EQ(Bytes(bmp.begin() + 58, bmp.begin() + 66), (Bytes{252, 252, 252, 0, 12, 8, 4, 0}));
}

TEST(Grfx, ColourTableIsTakenFromBehindTheInfoHeader) {
    // Same palette and pixels behind a 124-byte header, and behind a 40-byte header with a
    // gap before the pixels: the same GRFX body.
    const Bytes v5 = BuildFrom("bmp4_100x80_v5.bmp");
    const Bytes gap = BuildFrom("bmp4_100x80_gap.bmp");
    ASSERT_FALSE(v5.empty());
    EXPECT_EQ(v5, gap);
    // Sixteen colours 0 to 15 read as 6-bit values: nothing of the header leaked in.
    EXPECT_EQ(Bytes(v5.begin() + 32, v5.begin() + 38), (Bytes{0, 0, 0, 63, 63, 63}));
}

TEST(Grfx, ShortBodyIsRefused) {
    const Bytes body = BuildFrom("bmp4_100x80_cu2.bmp");
    ASSERT_FALSE(body.empty());
    Bytes bmp{1};
    for (std::size_t size : {std::size_t{0}, std::size_t{20}, std::size_t{27}, std::size_t{43},
                             body.size() - 1}) {
        EXPECT_FALSE(grfx::GrfxToBmp(qm::ByteSpan(body.data(), size), bmp)) << size;
        EXPECT_TRUE(bmp.empty());
    }
    EXPECT_TRUE(grfx::GrfxToBmp(body, bmp));
}

// An independent decoder (PIL) reads the BMP made from the GRFX body and compares every pixel
// with the source picture, whose intensities lose their two low bits. The sources written field
// by field (tests/data/pictures/make_pictures.sh) are described by their pattern, so PIL only
// reads mainstream files: our BMP and the one ImageMagick wrote.
TEST(Grfx, ReadBackDecodesToTheSourcePixels) {
    QM_REQUIRE_PEER(std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0, "python3-pil");
    logotest::TempDir dir;
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "PAL = [(0, 0, 0), (255, 255, 255), (4, 8, 12), (255, 0, 0), (0, 255, 0), (0, 0, 255),\n"
        "       (201, 102, 51), (17, 34, 68), (250, 130, 6), (63, 127, 191), (1, 2, 3),\n"
        "       (99, 199, 29), (222, 111, 55), (128, 64, 32), (77, 155, 233), (5, 250, 125)]\n"
        "b = Image.open(sys.argv[2]).convert('RGB')\n"
        "if sys.argv[3] == 'peer':\n"
        "    a = Image.open(sys.argv[1]).convert('RGB')\n"
        "    assert a.size == b.size, (a.size, b.size)\n"
        "    want = list(a.getdata())\n"
        "else:\n"
        "    n = int(sys.argv[3])\n"
        "    pal = PAL if n == 16 else PAL[6:6 + n]\n"
        "    w, h = b.size\n"
        "    want = [pal[(x // 7 + y * 3 + (x * y) // 97) % n] for y in range(h) for x in range(w)]\n"
        "assert [tuple(c & 0xFC for c in p) for p in want] == list(b.getdata())\n";
    const std::string py = dir.Write("compare.py", Bytes(script.begin(), script.end()));
    const struct {
        const char* file;
        const char* source;  // the palette size of the pattern, or "peer": PIL reads the source
    } cases[] = {{"bmp4_640x80.bmp", "16"}, {"bmp4_100x80_cu2.bmp", "2"}, {"bmp4_100x80_v5.bmp", "16"},
                 {"bmp4_100x80_gap.bmp", "16"}, {"bmp4_100x80_im124.bmp", "peer"}};
    for (const auto& c : cases) {
        const std::string out = dir.Write("back.bmp", ToBmp(BuildFrom(c.file)));
        const std::string command = "/usr/bin/python3 " + py + " " + logotest::PicturePath(c.file) + " " +
                                    out + " " + c.source;
        EXPECT_EQ(std::system(command.c_str()), 0) << c.file;
    }
}

}  // namespace

/*
 * Checks that SniffFormat tells a picture's format from its bytes alone. Real fixtures show that
 * whole files are recognised, and short hand-made byte strings show where recognition stops: a cut
 * signature, or one header field out of range, gives kUnknown. FormatName is tested on its own and
 * also labels the failures of the signature cases.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture/picture_format.h"

namespace {

using picture::Format;
using Bytes = std::vector<std::uint8_t>;

// A missing file reads as an empty vector, which is why the caller asserts that there are bytes
// before it compares formats.
Bytes ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QUILMARK_TEST_DATA) + "/data/pictures/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Takes ints so that values above 127 can be listed beside characters without a cast for each.
Bytes Of(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

TEST(PictureFormat, FixturesByContent) {
    const struct { const char* file; Format format; } cases[] = {
        {"bmp4_640x80.bmp", Format::kBmp},          {"bmp4_100x80_v5.bmp", Format::kBmp},
        {"bmp8_100x80_rle.bmp", Format::kBmp},      {"bmp1_100x80.bmp", Format::kBmp},
        {"jpeg_640x480.jpg", Format::kJpeg},        {"jpeg_progressive_640x480.jpg", Format::kJpeg},
        {"jpeg_fill_1024x768.jpg", Format::kJpeg},  {"pcx8_640x480.pcx", Format::kPcx},
        {"pcx1_640x480.pcx", Format::kPcx},
    };
    for (const auto& c : cases) {
        const Bytes bytes = ReadFixture(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        EXPECT_EQ(picture::SniffFormat(bytes), c.format) << c.file;
    }
}

TEST(PictureFormat, Signatures) {
    // Room for exactly the 14-byte file header and the 4-byte size of the info header behind it.
    // Byte 14 is the low byte of that size: 40 is a known header, 41 is not, although the 'BM' is
    // still there.
    Bytes bmp(18, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[14] = 40;
    Bytes bmpOddHeader = bmp;
    bmpOddHeader[14] = 41;
    const struct { Bytes bytes; Format format; } cases[] = {
        {Of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0}), Format::kPng},
        {Of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}), Format::kUnknown},  // cut signature
        {Of({0xFF, 0xD8, 0xFF, 0xE0}), Format::kJpeg},
        {Of({0xFF, 0xD8}), Format::kUnknown},
        {Of({'G', 'R', 'F', 'X', 1, 1}), Format::kGrfx},
        {bmp, Format::kBmp},
        {bmpOddHeader, Format::kUnknown},
        {Of({'B', 'M', 0, 0}), Format::kUnknown},  // no room for the info-header size
        {Of({0x0A, 5, 1, 8}), Format::kPcx},
        {Of({0x0A, 5, 0, 8}), Format::kUnknown},  // not run-length encoded
        {Of({0x0A, 1, 1, 8}), Format::kUnknown},  // no such version
        {Of({0x0A, 5, 1, 3}), Format::kUnknown},  // no such depth
        {Bytes{}, Format::kUnknown},
        {Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, Format::kUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(picture::SniffFormat(c.bytes), c.format) << picture::FormatName(c.format);
}

TEST(PictureFormat, Names) {
    EXPECT_EQ(picture::FormatName(Format::kPng), "PNG");
    EXPECT_EQ(picture::FormatName(Format::kJpeg), "JPEG");
    EXPECT_EQ(picture::FormatName(Format::kBmp), "BMP");
    EXPECT_EQ(picture::FormatName(Format::kPcx), "PCX");
    EXPECT_EQ(picture::FormatName(Format::kGrfx), "GRFX");
    EXPECT_EQ(picture::FormatName(Format::kUnknown), "unknown");
}

}  // namespace

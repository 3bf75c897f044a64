// A conversion holds the decoded picture once: transparency is put on the background in place,
// not in a copy, so a large picture with alpha stays within a memory limit of little more than
// one decoded picture.
#include <gtest/gtest.h>

#include <string>

#include "picture/convert.h"
#include "picture/encode.h"
#include "tests/support/memory_limit.h"

namespace {

TEST(ConvertMemory, APictureWithAlphaIsHeldOnce) {
    // 3000 x 3000, half transparent everywhere: 36 MB decoded, a few hundred KB as a PNG.
    std::vector<std::uint8_t> png;
    {
        picture::RgbaImage image;
        std::string error;
        ASSERT_TRUE(picture::AllocateImage(image, 3000, 3000, error)) << error;
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            image.pixels[i] = 200;
            image.pixels[i + 3] = 128;
        }
        ASSERT_TRUE(picture::EncodePng(image, png, error)) << error;
    }
    EXPECT_TRUE(qmtest::RunWithMemoryLimit(60u << 20, [&] {
        picture::ConvertedPicture converted;
        std::string error;
        return picture::ConvertPictureFile(png, picture::ConvertOptions{}, converted, error) &&
               converted.preview.width == 640 && converted.preview.height == 480;
    }));
}

}  // namespace

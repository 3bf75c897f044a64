// WebP through libwebp: lossy and lossless, with alpha. An animation is refused: its frames are
// put together by another library, and a logo is one still picture.
#include <webp/decode.h>

#include "picture/decode.h"

namespace picture {

bool DecodeWebp(qm::ByteSpan bytes, RgbaImage& out, std::string& error) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
        error = "damaged WebP: no readable header";
        return false;
    }
    if (features.has_animation) {
        error = "animated WebP: not read (save one frame as a picture first)";
        return false;
    }
    RgbaImage image;
    if (!AllocateImage(image, static_cast<std::uint32_t>(features.width),
                       static_cast<std::uint32_t>(features.height), error))
        return false;
    if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.pixels.data(), image.pixels.size(),
                           static_cast<int>(image.RowBytes())) == nullptr) {
        error = "damaged WebP: its image data cannot be decoded";
        return false;
    }
    out = std::move(image);
    return true;
}

}  // namespace picture

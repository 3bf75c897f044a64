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
    // A lossless picture is decoded by the library into a whole picture of its own (four bytes
    // a pixel) and then copied into ours: twice the picture at once.
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(features.width) * static_cast<std::uint64_t>(features.height);
    if (!CheckDimensions(static_cast<std::uint32_t>(features.width),
                         static_cast<std::uint32_t>(features.height), error))
        return false;
    if (features.format == 2 && pixels * 8 > kMaxDecodeBytes) {
        error = "the WebP is too large to decode (" + std::to_string(features.width) + "x" +
                std::to_string(features.height) + ", lossless: it needs " +
                std::to_string((pixels * 8) >> 20) + " MiB; at most " +
                std::to_string(kMaxDecodeBytes >> 20) + " MiB)";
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

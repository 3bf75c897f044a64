// PNG through libpng's simplified reader: every colour type, depth and interlace comes out as
// 8-bit sRGB RGBA, with tRNS and alpha channels as alpha.
#include <png.h>

#include <cstring>

#include "picture/decode.h"

namespace picture {

bool DecodePng(qm::ByteSpan bytes, RgbaImage& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = std::string("damaged PNG: ") + image.message;
        return false;
    }
    if (!CheckDimensions(image.width, image.height, error)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    RgbaImage decoded;
    if (!AllocateImage(decoded, image.width, image.height, error)) {
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
        error = std::string("damaged PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    out = std::move(decoded);
    return true;
}

}  // namespace picture

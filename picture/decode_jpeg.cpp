// JPEG through libjpeg-turbo, read from memory, turned upright by its Exif orientation. Library errors come back through longjmp from
// the error handler; a file that ends before its last scan is refused (libjpeg would fill the
// rest with grey and only warn).
#include <csetjmp>
#include <cstdio>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

#include "picture/decode.h"
#include "picture/orientation.h"

namespace picture {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool truncated = false;
};

void OnError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) manager->truncated = true;
}

std::string LibraryMessage(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX] = {};
    info->err->format_message(info, text);
    return text;
}

// The scale libjpeg-turbo decodes at (n/8, n = 1 to 8): the smallest that still gives at
// least the size the caller needs.
unsigned ScaleEighths(const jpeg_decompress_struct& info, const DecodeHint& hint) {
    if (hint.minWidth == 0 || hint.minHeight == 0) return 8;
    for (unsigned n = 1; n < 8; ++n) {
        const std::uint64_t w = (static_cast<std::uint64_t>(info.image_width) * n + 7) / 8;
        const std::uint64_t h = (static_cast<std::uint64_t>(info.image_height) * n + 7) / 8;
        if (w >= hint.minWidth && h >= hint.minHeight) return n;
    }
    return 8;
}

// Adobe writes CMYK inverted (0 = full ink); the common case is inverted, so it is read so.
void CmykRowToRgba(const JSAMPLE* cmyk, std::uint8_t* rgba, JDIMENSION width) {
    for (JDIMENSION x = 0; x < width; ++x) {
        const unsigned k = cmyk[4 * x + 3];
        for (unsigned c = 0; c < 3; ++c)
            rgba[4 * x + c] = static_cast<std::uint8_t>((cmyk[4 * x + c] * k + 127) / 255);
        rgba[4 * x + 3] = 0xFF;
    }
}

// The whole decode. It holds no object with a destructor of its own, so the longjmp of a
// library error skips nothing; the buffers live in the caller.
bool Decode(qm::ByteSpan bytes, const DecodeHint& hint, jpeg_decompress_struct& info,
            ErrorManager& manager, RgbaImage& decoded, std::vector<JSAMPLE>& cmykRow,
            std::string& error) {
    if (setjmp(manager.jump)) {
        error = "damaged JPEG: " + LibraryMessage(reinterpret_cast<j_common_ptr>(&info));
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (manager.truncated) {
        jpeg_destroy_decompress(&info);
        error = "truncated JPEG: the file ends before its frame";
        return false;
    }
    if (!CheckDimensions(info.image_width, info.image_height, error)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    info.scale_num = ScaleEighths(info, hint);
    info.scale_denom = 8;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    if (!AllocateImage(decoded, info.output_width, info.output_height, error)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (cmyk) cmykRow.resize(static_cast<std::size_t>(info.output_width) * 4);
    while (info.output_scanline < info.output_height) {
        std::uint8_t* row = decoded.pixels.data() + decoded.Offset(0, info.output_scanline);
        JSAMPROW target = cmyk ? cmykRow.data() : row;
        jpeg_read_scanlines(&info, &target, 1);
        if (cmyk) CmykRowToRgba(cmykRow.data(), row, info.output_width);
        if (manager.truncated) break;
    }
    if (!manager.truncated) jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (manager.truncated) {
        error = "truncated JPEG: the file ends inside its picture data";
        return false;
    }
    return true;
}

}  // namespace

bool DecodeJpeg(qm::ByteSpan bytes, RgbaImage& out, std::string& error, const DecodeHint& hint) {
    jpeg_decompress_struct info{};
    ErrorManager manager{};
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = OnError;
    manager.base.emit_message = OnMessage;
    RgbaImage decoded;
    std::vector<JSAMPLE> cmykRow;
    // The hint is for the upright picture; a quarter turn swaps the stored sides.
    const unsigned orientation = JpegOrientation(bytes);
    DecodeHint stored = hint;
    if (orientation >= 5) std::swap(stored.minWidth, stored.minHeight);
    if (!Decode(bytes, stored, info, manager, decoded, cmykRow, error)) return false;
    ApplyOrientation(decoded, orientation);
    out = std::move(decoded);
    return true;
}

}  // namespace picture

// JPEG through libjpeg-turbo, read from memory, turned upright by its Exif orientation. Library errors come back through longjmp from
// the error handler; a file whose scan data ends early is refused (libjpeg would fill the rest
// with grey and only warn). What the library will allocate is worked out from the frame header
// before anything is decoded: a progressive or multi-scan file keeps every coefficient of the
// whole picture, at full size whatever the scale it is read at, so a file of a few hundred bytes
// can claim gigabytes.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

#include "picture/decode.h"
#include "picture/orientation.h"

namespace picture {
namespace {

// At most this much for the library's own buffers (the backstop below is set to it too); with
// the decoded picture at most kMaxDecodeBytes (picture/image.h).
constexpr std::uint64_t kJpegLibraryBytes = 96ull << 20;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool truncated = false;
};

void OnError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

// The file ran out (JWRN_JPEG_EOF) or a scan's data stopped at a marker before its last block
// (JWRN_HIT_MARKER): either way the rest of the picture is not in the file.
void OnMessage(j_common_ptr info, int level) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) manager->truncated = true;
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

// What the library allocates for a decode beyond the picture it hands out, from the frame header
// (after jpeg_read_header and the output scale are set): the whole-picture coefficient buffer
// of a progressive or multi-scan file (64 two-byte coefficients a block, each component's
// blocks rounded up to whole sampling units, as the library rounds them), and the sample rows
// of one row of MCUs per component, at full and at output width, with room to spare.
std::uint64_t LibraryBytes(jpeg_decompress_struct& info) {
    const auto roundUp = [](std::uint64_t value, std::uint64_t unit) {
        return (value + unit - 1) / unit * unit;
    };
    std::uint64_t bytes = 0;
    const bool wholeBuffer = jpeg_has_multiple_scans(&info) != 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const std::uint64_t h = static_cast<std::uint64_t>(component.h_samp_factor);
        const std::uint64_t v = static_cast<std::uint64_t>(component.v_samp_factor);
        const std::uint64_t blocksWide = roundUp(component.width_in_blocks, h);
        if (wholeBuffer)
            bytes += blocksWide * roundUp(component.height_in_blocks, v) * DCTSIZE2 * sizeof(JCOEF);
        // A row of MCUs of samples, three times over (the decoder's context rows and the
        // upsampler's), at the full width the blocks cover.
        bytes += 3 * blocksWide * DCTSIZE * v * DCTSIZE;
    }
    // Colour conversion and upsampled rows at output width, four samples a pixel.
    bytes += static_cast<std::uint64_t>(info.output_width) * 4 * 2 *
             static_cast<std::uint64_t>(info.max_v_samp_factor) * DCTSIZE;
    return bytes;
}

std::string Mebibytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20); }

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
// `copies` is how many pictures of the output size are held at once (two when it is then
// turned upright into a second one).
bool Decode(qm::ByteSpan bytes, const DecodeHint& hint, unsigned copies,
            jpeg_decompress_struct& info, ErrorManager& manager, RgbaImage& decoded,
            std::vector<JSAMPLE>& cmykRow, std::string& error) {
    if (setjmp(manager.jump)) {
        error = "damaged JPEG: " + LibraryMessage(reinterpret_cast<j_common_ptr>(&info));
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // The library's own limit, should the estimate above ever fall short: a whole-picture
    // buffer beyond it needs a backing store, which this build of the library does not have,
    // so the decode ends with an error instead of the allocation.
    info.mem->max_memory_to_use = static_cast<long>(kJpegLibraryBytes);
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
    if (info.num_components != 1 && info.num_components != 3 && info.num_components != 4) {
        error = "unsupported JPEG: " + std::to_string(info.num_components) +
                " colour components (1, 3 or 4 are read)";
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    info.scale_num = ScaleEighths(info, hint);
    info.scale_denom = 8;
    info.dct_method = JDCT_ISLOW;
    jpeg_calc_output_dimensions(&info);
    const std::uint64_t library = LibraryBytes(info);
    // The library's buffers are released before the picture is turned into its copy.
    const std::uint64_t picture =
        static_cast<std::uint64_t>(info.output_width) * info.output_height * 4;
    const std::uint64_t peak = std::max(library + picture, copies * picture);
    if (library > kJpegLibraryBytes || peak > kMaxDecodeBytes) {
        error = "the JPEG is too large to decode (" + std::to_string(info.image_width) + "x" +
                std::to_string(info.image_height) + ", " +
                std::to_string(info.num_components) + " components" +
                (jpeg_has_multiple_scans(&info) ? ", progressive or in several scans" : "") +
                ": it needs " + Mebibytes(peak) + " MiB; at most " +
                Mebibytes(kMaxDecodeBytes) + " MiB)";
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    // A progressive file is read whole by the start; a component that got no scan of its DC
    // coefficients has nothing of the picture (the library would give flat grey).
    bool noData = false;
    if (info.progressive_mode && info.coef_bits != nullptr)
        for (int c = 0; c < info.num_components; ++c) noData = noData || info.coef_bits[c][0] < 0;
    if (manager.truncated || noData) {
        jpeg_destroy_decompress(&info);
        error = "truncated JPEG: the file ends inside its picture data";
        return false;
    }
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
    const unsigned copies = orientation >= 2 && orientation <= 8 ? 2 : 1;
    if (!Decode(bytes, stored, copies, info, manager, decoded, cmykRow, error)) return false;
    ApplyOrientation(decoded, orientation);
    out = std::move(decoded);
    return true;
}

}  // namespace picture

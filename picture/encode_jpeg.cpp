// Baseline JPEG through libjpeg-turbo, into memory. The JFIF APP0 header libjpeg writes by
// default is what the logo loader recognises a JPEG body by ("JFIF" at offset 6).
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "picture/encode.h"

namespace picture {
namespace {

// `base` must stay the first member: libjpeg keeps a pointer to it, and OnError casts that pointer
// back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so this jumps back to the setjmp in Encode, which
// then returns false.
void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Holds no object with a destructor, so a longjmp from the library skips nothing.
bool Encode(const RgbaImage& image, int quality, jpeg_compress_struct& info, ErrorManager& manager,
            unsigned char** buffer, unsigned long* size) {
    // Gives 0 when first called and 1 when OnError jumps here. It has to come before the first
    // library call, since any of them may raise an error.
    if (setjmp(manager.jump)) return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    // Picks its settings from in_color_space, so that is set before it. It also resets quality and
    // sampling, so the changes to those must follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = TRUE;
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + image.Offset(0, info.next_scanline));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

bool EncodeJpeg(const RgbaImage& image, int quality, std::vector<std::uint8_t>& out,
                std::string& error) {
    if (image.width == 0 || image.height == 0 || image.width > 65500 || image.height > 65500 ||
        image.pixels.size() != std::size_t{image.width} * image.height * 4 || quality < 1 ||
        quality > 100) {
        error = "no picture to write as JPEG";
        return false;
    }
    jpeg_compress_struct info{};
    ErrorManager manager{};
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = OnError;
    // Starting from null and size 0 makes jpeg_mem_dest allocate the memory itself with malloc,
    // hence the std::free below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = Encode(image, quality, info, manager, &buffer, &size);
    if (!ok) {
        char text[JMSG_LENGTH_MAX] = {};
        info.err->format_message(reinterpret_cast<j_common_ptr>(&info), text);
        error = std::string("JPEG could not be written: ") + text;
    }
    // Needed on success and failure alike, as Encode never destroys the object. This does not
    // release the output buffer, which is copied and freed afterwards.
    jpeg_destroy_compress(&info);
    if (ok) out.assign(buffer, buffer + size);
    std::free(buffer);
    return ok;
}

}  // namespace picture

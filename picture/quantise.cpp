#include "picture/quantise.h"

#include <memory>

#include <dlfcn.h>

#include <libimagequant.h>

namespace picture {
namespace {

struct AttrDeleter { void operator()(liq_attr* p) const { liq_attr_destroy(p); } };
struct ImageDeleter { void operator()(liq_image* p) const { liq_image_destroy(p); } };
struct ResultDeleter { void operator()(liq_result* p) const { liq_result_destroy(p); } };

// Debian's libimagequant runs its loops on OpenMP threads. For a logo-sized picture they cost
// more than they give, and on a busy machine the waiting threads spin: quantising one 640x480
// picture took 6 s instead of 0.1 s next to a parallel build. The library brings the OpenMP
// runtime into the process; when it is there, this thread's parallel regions get one thread.
// The browser page's build has no OpenMP runtime and no dynamic linking: nothing to do there.
void QuantiseOnThisThread() {
#ifndef __EMSCRIPTEN__
    using SetThreads = void (*)(int);
    static const auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (set != nullptr) set(1);
#endif
}

}  // namespace

bool Quantise(const RgbaImage& image, unsigned maxColors, bool dither, IndexedImage& out,
              std::string& error) {
    // The library gets a bare pointer and reads width * height * 4 bytes from it, so the buffer
    // has to match: 640x480 needs 1,228,800 bytes.
    if (maxColors < 2 || maxColors > 256 || image.width == 0 || image.height == 0 ||
        image.pixels.size() != std::size_t{image.width} * image.height * 4) {
        error = "no picture to quantise";
        return false;
    }
    QuantiseOnThisThread();
    std::unique_ptr<liq_attr, AttrDeleter> attr(liq_attr_create());
    if (!attr) {
        error = "out of memory while quantising";
        return false;
    }
    liq_set_max_colors(attr.get(), static_cast<int>(maxColors));
    // Lower speeds spend more time for a better palette.
    liq_set_speed(attr.get(), 3);
    // The library may read the caller's pixels until the image object is destroyed, so `image`
    // must stay unchanged up to then. The last argument, 0, selects the default gamma.
    std::unique_ptr<liq_image, ImageDeleter> input(liq_image_create_rgba(
        attr.get(), image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 0));
    if (!input) {
        error = "the picture could not be handed to the quantiser";
        return false;
    }
    liq_result* raw = nullptr;
    if (liq_image_quantize(input.get(), attr.get(), &raw) != LIQ_OK || raw == nullptr) {
        error = "the picture could not be quantised";
        return false;
    }
    std::unique_ptr<liq_result, ResultDeleter> result(raw);
    // Dithering takes effect during remapping, so it has to be set before the indices are written.
    liq_set_dithering_level(result.get(), dither ? 1.0f : 0.0f);
    IndexedImage indexed;
    indexed.width = image.width;
    indexed.height = image.height;
    indexed.indices.resize(std::size_t{image.width} * image.height);
    if (liq_write_remapped_image(result.get(), input.get(), indexed.indices.data(),
                                 indexed.indices.size()) != LIQ_OK) {
        error = "the picture could not be remapped to its palette";
        return false;
    }
    // The palette is read after remapping because that step can still refine its colours.
    const liq_palette* palette = liq_get_palette(result.get());
    if (palette == nullptr || palette->count == 0 || palette->count > maxColors) {
        error = "the quantiser gave no usable palette";
        return false;
    }
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        // Order and count stay the same, so the indices remain valid even if two entries become
        // equal. An intensity of 3 becomes 4, where dropping the low bits would give 0.
        indexed.palette.push_back({Nearest6(c.r), Nearest6(c.g), Nearest6(c.b)});
    }
    // ToRgba looks up the palette without a check and relies on this one.
    for (std::uint8_t index : indexed.indices) {
        if (index >= indexed.palette.size()) {
            error = "the quantiser gave an index outside its palette";
            return false;
        }
    }
    out = std::move(indexed);
    return true;
}

RgbaImage ToRgba(const IndexedImage& image) {
    RgbaImage rgba;
    rgba.width = image.width;
    rgba.height = image.height;
    rgba.pixels.resize(image.indices.size() * 4);
    for (std::size_t i = 0; i < image.indices.size(); ++i) {
        const Rgb& c = image.palette[image.indices[i]];
        rgba.pixels[4 * i] = c.r;
        rgba.pixels[4 * i + 1] = c.g;
        rgba.pixels[4 * i + 2] = c.b;
        rgba.pixels[4 * i + 3] = 0xFF;
    }
    return rgba;
}

}  // namespace picture

// TIFF through libtiff: the first picture of the file in any of the layouts libtiff's RGBA
// reader takes (strips or tiles; bilevel, grey, palette, RGB, CMYK, YCbCr; 1 to 16 bits),
// alpha kept. The file is read from memory; libtiff's complaints become the error line.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "picture/decode.h"

namespace picture {
namespace {

struct MemoryFile {
    qm::ByteSpan bytes;
    toff_t at = 0;
    std::string error;  // libtiff's first complaint
};

MemoryFile& File(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t Read(thandle_t handle, void* to, tmsize_t count) {
    MemoryFile& file = File(handle);
    if (count <= 0 || file.at >= file.bytes.size()) return 0;
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), file.bytes.size() - file.at);
    std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(file.at), n, static_cast<std::uint8_t*>(to));
    file.at += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& file = File(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = file.at;
    if (whence == SEEK_END) base = file.bytes.size();
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    file.at = base + offset;
    return file.at;
}

int Close(thandle_t) { return 0; }
toff_t Size(thandle_t handle) { return File(handle).bytes.size(); }
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* file = static_cast<MemoryFile*>(user);
    if (file->error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        file->error = std::string(module != nullptr ? module : "TIFF") + ": " + text;
    }
    return 1;  // handled: nothing goes to standard error
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

bool DecodeTiff(qm::ByteSpan bytes, RgbaImage& out, std::string& error) {
    MemoryFile file{bytes, 0, {}};
    std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options) {
        error = "TIFF: out of memory";
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &file);
    // No single allocation of libtiff's own beyond what the largest picture needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxDecodedPixels * 4));
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("picture", "rm", &file, Read, Write,
                                                             Seek, Close, Size, Map, Unmap,
                                                             options.get()));
    if (!tiff) {
        error = "damaged TIFF: " + (file.error.empty() ? std::string("no readable header") : file.error);
        return false;
    }
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)) {
        error = "damaged TIFF: no picture size";
        return false;
    }
    char why[1024] = {};
    if (!TIFFRGBAImageOK(tiff.get(), why)) {
        error = std::string("TIFF not read: ") + why;
        return false;
    }
    // The RGBA reader decodes one strip or tile at a time into a buffer of its own (one per
    // sample for separate planes), beside the picture: both together within the decode bound.
    std::uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    const std::uint64_t chunk =
        (TIFFIsTiled(tiff.get()) ? TIFFTileSize64(tiff.get()) : TIFFStripSize64(tiff.get())) *
        (planar == PLANARCONFIG_SEPARATE ? samples : 1u);
    const std::uint64_t picture = static_cast<std::uint64_t>(width) * height * 4;
    if (!CheckDimensions(width, height, error)) return false;
    if (chunk + picture > kMaxDecodeBytes) {
        error = "the TIFF is too large to decode (" + std::to_string(width) + "x" +
                std::to_string(height) + (TIFFIsTiled(tiff.get()) ? ", in tiles" : ", in strips") +
                " of " + std::to_string(chunk >> 20) + " MiB: it needs " +
                std::to_string((chunk + picture) >> 20) + " MiB; at most " +
                std::to_string(kMaxDecodeBytes >> 20) + " MiB)";
        return false;
    }
    RgbaImage image;
    if (!AllocateImage(image, width, height, error)) return false;
    // libtiff packs each pixel as one 32-bit word, red in its low byte and alpha in its high,
    // with alpha premultiplied. The words are read into the pixels' own bytes and unpacked in
    // place, each word where its four bytes go.
    auto* raster = reinterpret_cast<std::uint32_t*>(image.pixels.data());
    // Stop at the first strip or tile that cannot be read: without it libtiff reports success
    // for a picture whose data is cut short, with stale pixels where the data was missing.
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster, ORIENTATION_TOPLEFT, 1)) {
        error = "damaged TIFF: " + (file.error.empty() ? std::string("its image data cannot be read") : file.error);
        return false;
    }
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        std::uint32_t word;
        std::memcpy(&word, &image.pixels[i], 4);
        const std::uint32_t a = TIFFGetA(word);
        const auto channel = [a](std::uint32_t c) {
            if (a == 0 || a == 255) return static_cast<std::uint8_t>(c);
            return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
        };
        image.pixels[i] = channel(TIFFGetR(word));
        image.pixels[i + 1] = channel(TIFFGetG(word));
        image.pixels[i + 2] = channel(TIFFGetB(word));
        image.pixels[i + 3] = static_cast<std::uint8_t>(a);
    }
    out = std::move(image);
    return true;
}

}  // namespace picture

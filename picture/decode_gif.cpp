// GIF through giflib: the first frame of the file (the first picture of an animation), placed on
// the logical screen. Screen pixels the frame does not cover and the frame's transparent colour
// come out with alpha 0, so that a conversion puts the background colour there.
#include <gif_lib.h>

#include <algorithm>
#include <memory>

#include "picture/decode.h"

namespace picture {
namespace {

// A read cursor over the file's bytes, handed to giflib as its user data. ReadFromMemory is the
// code that moves `at`, and it never moves it past the end of `bytes`, so the bytes left can be
// had by plain subtraction.
struct MemoryReader {
    qm::ByteSpan bytes;
    std::size_t at = 0;
};

// giflib calls this whenever it wants more input. A negative count is taken as 0, and near the end
// fewer bytes than asked are copied: with 10 left and 16 wanted it returns 10, and giflib turns
// the short count into a read error.
int ReadFromMemory(GifFileType* gif, GifByteType* to, int count) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)),
                                                reader->bytes.size() - reader->at);
    std::copy_n(reader->bytes.begin() + static_cast<std::ptrdiff_t>(reader->at), n, to);
    reader->at += n;
    return static_cast<int>(n);
}

// Lets unique_ptr close the decoder on every return path. The close result is dropped, since by
// then the picture or the error is already settled.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int code = 0;
        DGifCloseFile(gif, &code);
    }
};

std::string GifError(int code) {
    // giflib gives null for a code it does not know, and building a string from null is undefined.
    const char* text = GifErrorString(code);
    return std::string("damaged GIF: ") + (text != nullptr ? text : "unknown error");
}

}  // namespace

bool DecodeGif(qm::ByteSpan bytes, RgbaImage& out, std::string& error) {
    MemoryReader reader{bytes, 0};
    int code = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadFromMemory, &code));
    if (!gif) {
        error = GifError(code);
        return false;
    }
    // Opening has already read the logical screen size, so an unacceptable one is refused before
    // any pixels are allocated.
    if (!CheckDimensions(static_cast<std::uint32_t>(gif->SWidth),
                         static_cast<std::uint32_t>(gif->SHeight), error))
        return false;
    // -1 equals no colour index, so without a control block no pixel is skipped as transparent.
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            error = GifError(gif->Error);
            return false;
        }
        if (record == TERMINATE_RECORD_TYPE) {
            error = "GIF without a picture";
            return false;
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int function = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &function, &block) == GIF_ERROR) {
                error = GifError(gif->Error);
                return false;
            }
            // The graphic control block in front of the first frame says which index is
            // transparent.
            if (function == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                GraphicsControlBlock control;
                // The first byte is the block's length and the data follows it. A later control
                // block replaces an earlier one, and one without transparency sets -1 again.
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    transparent = control.TransparentColor;
            }
            // The remaining sub-blocks must be consumed, up to the null that ends them, before the
            // next record type can be read.
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    error = GifError(gif->Error);
                    return false;
                }
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            error = GifError(gif->Error);
            return false;
        }
        const GifImageDesc& frame = gif->Image;
        // The frame's own colour table wins over the one shared by the file.
        const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
        if (map == nullptr) {
            error = "GIF frame without a colour table";
            return false;
        }
        // Keeps the row writes below inside the image: on a screen 100 wide, Left 60 with Width 50
        // reaches 110 and is refused.
        if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0 ||
            frame.Left + frame.Width > gif->SWidth || frame.Top + frame.Height > gif->SHeight) {
            error = "GIF frame outside its screen";
            return false;
        }
        RgbaImage image;
        if (!AllocateImage(image, static_cast<std::uint32_t>(gif->SWidth),
                           static_cast<std::uint32_t>(gif->SHeight), error))
            return false;
        std::fill(image.pixels.begin(), image.pixels.end(), std::uint8_t{0});
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        // An interlaced frame comes in four passes: rows 0, 8, 16...; 4, 12...; 2, 6...; 1, 3...
        std::vector<int> rows;
        // `rows` maps the order of lines in the data to screen rows within the frame. Height 10
        // interlaced gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9, each row once.
        if (frame.Interlace) {
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < frame.Height; y += step) rows.push_back(y);
        } else {
            for (int y = 0; y < frame.Height; ++y) rows.push_back(y);
        }
        for (const int y : rows) {
            if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) {
                error = GifError(gif->Error);
                return false;
            }
            std::uint8_t* to = &image.pixels[image.Offset(static_cast<std::uint32_t>(frame.Left),
                                                          static_cast<std::uint32_t>(frame.Top + y))];
            // `to` advances in the loop header, so a skipped pixel still moves on by its four
            // bytes.
            for (int x = 0; x < frame.Width; ++x, to += 4) {
                const int index = line[static_cast<std::size_t>(x)];
                // A skipped pixel keeps its zero fill. The second test also stops an index past
                // the table from reading beyond Colors.
                if (index == transparent || index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                to[0] = c.Red;
                to[1] = c.Green;
                to[2] = c.Blue;
                to[3] = 255;
            }
        }
        // `out` is assigned only here, so a failed decode leaves the caller's image as it was.
        out = std::move(image);
        return true;
    }
}

}  // namespace picture

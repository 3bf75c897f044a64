#include "picture/decode.h"

#include "picture/picture_format.h"

namespace picture {

bool DecodePicture(qm::ByteSpan bytes, RgbaImage& out, std::string& error,
                   const DecodeHint& hint) {
    if (bytes.empty()) {
        error = "the file is empty";
        return false;
    }
    switch (SniffFormat(bytes)) {
        case Format::kPng: return DecodePng(bytes, out, error);
        case Format::kJpeg: return DecodeJpeg(bytes, out, error, hint);
        case Format::kBmp: return DecodeBmp(bytes, out, error);
        case Format::kPcx: return DecodePcx(bytes, out, error);
        case Format::kGrfx: return DecodeGrfx(bytes, out, error);
#if defined(QUILMARK_PICTURE_WITHOUT_GIF_WEBP_TIFF)
        case Format::kGif:
        case Format::kWebp:
        case Format::kTiff:
            error = std::string(FormatName(SniffFormat(bytes))) +
                    " pictures are not read here (PNG, JPEG, BMP and PCX are)";
            return false;
#else
        case Format::kGif: return DecodeGif(bytes, out, error);
        case Format::kWebp: return DecodeWebp(bytes, out, error);
        case Format::kTiff: return DecodeTiff(bytes, out, error);
#endif
        case Format::kUnknown: break;
    }
    error = "not a picture this program reads (PNG, JPEG, BMP, PCX, GIF, WebP, TIFF or GRFX)";
    return false;
}

}  // namespace picture

/*
 * Picks the decoder from the format SniffFormat finds in the bytes, and refuses an empty or
 * unrecognised file with an error of its own.
 */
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
        // Only the JPEG decoder is given the hint; the others are not told what size is wanted.
        case Format::kJpeg: return DecodeJpeg(bytes, out, error, hint);
        case Format::kBmp: return DecodeBmp(bytes, out, error);
        case Format::kPcx: return DecodePcx(bytes, out, error);
        case Format::kGrfx: return DecodeGrfx(bytes, out, error);
        case Format::kUnknown: break;
    }
    error = "not a picture this program reads (PNG, JPEG, BMP, PCX or GRFX)";
    return false;
}

}  // namespace picture

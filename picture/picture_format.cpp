/*
 * Names a picture's format from its leading bytes, holding no state and keeping nothing of the
 * span. The sniffer tries one test after another and returns at the first match. Formats with a
 * plain signature share a prefix comparison, and the others have a test of their own that also
 * checks a few header fields.
 */
#include "picture/picture_format.h"

#include <algorithm>
#include <array>

namespace picture {
namespace {

// The length is compared first, so std::equal cannot run past the end of a span shorter than the
// signature.
bool StartsWith(qm::ByteSpan bytes, std::span<const std::uint8_t> magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

constexpr std::array<std::uint8_t, 8> kPngMagic = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<std::uint8_t, 3> kJpegMagic = {0xFF, 0xD8, 0xFF};
constexpr std::array<std::uint8_t, 4> kGrfxMagic = {'G', 'R', 'F', 'X'};
constexpr std::array<std::uint8_t, 2> kBmpMagic = {'B', 'M'};

bool IsBmp(qm::ByteSpan bytes) {
    if (!StartsWith(bytes, kBmpMagic)) return false;
    // Two letters are a weak signature, as plain text can begin with "BM" too, so the info-header
    // size behind the 14-byte file header must also be a known one. A span too short to hold it is
    // not taken for a BMP.
    const auto infoSize = qm::ReadLe32(bytes, 14);
    if (!infoSize) return false;
    switch (*infoSize) {
        case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124:
            return true;
        default:
            return false;
    }
}

bool IsPcx(qm::ByteSpan bytes) {
    if (bytes.size() < 4 || bytes[0] != 0x0A || bytes[2] != 0x01) return false;
    const std::uint8_t version = bytes[1];
    const std::uint8_t bits = bytes[3];
    // PCX has just one fixed signature byte, so the other fields must be plausible as well: 0A 05
    // 01 08 passes, 0A 01 01 08 fails on its version.
    const bool knownVersion = version == 0 || (version >= 2 && version <= 5);
    const bool knownBits = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    return knownVersion && knownBits;
}

// "GIF87a" or "GIF89a".
bool IsGif(qm::ByteSpan bytes) {
    return bytes.size() >= 6 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' &&
           bytes[3] == '8' && (bytes[4] == '7' || bytes[4] == '9') && bytes[5] == 'a';
}

// "RIFF", a 32-bit size, "WEBP".
bool IsWebp(qm::ByteSpan bytes) {
    // Bytes 4 to 7, the size, are not looked at, so a wrong size there does not change the answer.
    return bytes.size() >= 12 && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") &&
           std::equal(bytes.begin() + 8, bytes.begin() + 12, "WEBP");
}

// "II" with 42 (or 43, BigTIFF) little-endian, or "MM" with it big-endian.
bool IsTiff(qm::ByteSpan bytes) {
    if (bytes.size() < 4) return false;
    if (bytes[0] == 'I' && bytes[1] == 'I') return (bytes[2] == 42 || bytes[2] == 43) && bytes[3] == 0;
    if (bytes[0] == 'M' && bytes[1] == 'M') return bytes[2] == 0 && (bytes[3] == 42 || bytes[3] == 43);
    return false;
}

}  // namespace

// No two tests accept the same bytes, since their signatures differ within the first two, so the
// order does not affect the result. A new format with a looser test could break that.
Format SniffFormat(qm::ByteSpan bytes) {
    if (StartsWith(bytes, kPngMagic)) return Format::kPng;
    if (StartsWith(bytes, kJpegMagic)) return Format::kJpeg;
    if (StartsWith(bytes, kGrfxMagic)) return Format::kGrfx;
    if (IsBmp(bytes)) return Format::kBmp;
    if (IsPcx(bytes)) return Format::kPcx;
    if (IsGif(bytes)) return Format::kGif;
    if (IsWebp(bytes)) return Format::kWebp;
    if (IsTiff(bytes)) return Format::kTiff;
    return Format::kUnknown;
}

std::string_view FormatName(Format format) {
    switch (format) {
        case Format::kPng: return "PNG";
        case Format::kJpeg: return "JPEG";
        case Format::kBmp: return "BMP";
        case Format::kPcx: return "PCX";
        case Format::kGrfx: return "GRFX";
        case Format::kGif: return "GIF";
        case Format::kWebp: return "WebP";
        case Format::kTiff: return "TIFF";
        case Format::kUnknown: break;
    }
    return "unknown";
}

}  // namespace picture

// PCX: a 128-byte header (0x0A, version, encoding 1, bits per pixel at 3; Xmin, Ymin, Xmax,
// Ymax at 4..11; a 16-colour palette at 16; planes at 65; bytes per plane line at 66), then
// run-length data: a byte with the two top bits set carries a count in its low six bits for
// the byte after it, any other byte stands for itself. Scan lines hold each plane in turn. An
// 8-bit picture keeps its 256-colour table in the last 769 bytes: 0x0C, then 256 x RGB.
#include <array>
#include <string>

#include "picture/decode.h"

namespace picture {
namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kTableSize = 769;

bool Fail(std::string& error, const char* text) {
    error = std::string("damaged PCX: ") + text;
    return false;
}

}  // namespace

bool DecodePcx(qm::ByteSpan bytes, RgbaImage& out, std::string& error) {
    if (bytes.size() < kHeaderSize) return Fail(error, "the file ends inside its header");
    if (bytes[0] != 0x0A || bytes[2] != 1) return Fail(error, "not a run-length encoded PCX");
    const unsigned bits = bytes[3];
    const std::uint16_t xmin = qm::LoadLe16(&bytes[4]), ymin = qm::LoadLe16(&bytes[6]);
    const std::uint16_t xmax = qm::LoadLe16(&bytes[8]), ymax = qm::LoadLe16(&bytes[10]);
    const unsigned planes = bytes[65];
    const std::size_t lineBytes = qm::LoadLe16(&bytes[66]);
    if (xmax < xmin || ymax < ymin) return Fail(error, "the window ends before it starts");
    const std::uint64_t width = std::uint64_t{xmax} - xmin + 1, height = std::uint64_t{ymax} - ymin + 1;
    const bool indexed8 = bits == 8 && planes == 1;
    const bool rgb = bits == 8 && planes == 3;
    const bool headerPalette = (bits == 1 && planes >= 1 && planes <= 4) ||
                               ((bits == 2 || bits == 4) && planes == 1);
    if (!indexed8 && !rgb && !headerPalette) {
        error = "unsupported PCX: " + std::to_string(bits) + " bits in " + std::to_string(planes) +
                " planes";
        return false;
    }
    if (!CheckDimensions(width, height, error)) return false;
    if (lineBytes * 8 < width * bits) return Fail(error, "scan lines shorter than the width");

    std::array<std::array<std::uint8_t, 4>, 256> palette{};
    for (auto& c : palette) c = {0, 0, 0, 0xFF};
    std::size_t dataEnd = bytes.size();
    if (indexed8) {
        if (bytes.size() < kHeaderSize + kTableSize || bytes[bytes.size() - kTableSize] != 0x0C)
            return Fail(error, "the 256-colour table is missing from the end of the file");
        dataEnd = bytes.size() - kTableSize;
        const std::uint8_t* t = &bytes[dataEnd + 1];
        for (std::size_t i = 0; i < 256; ++i) palette[i] = {t[3 * i], t[3 * i + 1], t[3 * i + 2], 0xFF};
    } else if (headerPalette) {
        const unsigned colours = 1u << (bits * planes);
        if (colours == 2) {
            palette[1] = {0xFF, 0xFF, 0xFF, 0xFF};  // monochrome: black and white
        } else {
            for (unsigned i = 0; i < colours && i < 16; ++i)
                palette[i] = {bytes[16 + 3 * i], bytes[17 + 3 * i], bytes[18 + 3 * i], 0xFF};
        }
    }

    RgbaImage image;
    if (!AllocateImage(image, width, height, error)) return false;
    // Expand the whole run-length stream first. Its size comes from the header, and every two
    // bytes of the stream give at most 63 (a count byte and its value; a plain byte gives one):
    // a header that claims more than the file can hold is refused before anything is allocated
    // for it (a 100-byte file may claim gigabytes). The expansion counts beside the picture
    // against the decode bound, as scan lines may be far longer than the width needs.
    const std::uint64_t scanBytes = std::uint64_t{lineBytes} * planes;
    const std::uint64_t plainBytes = scanBytes * height;
    const std::uint64_t streamBytes = dataEnd > kHeaderSize ? dataEnd - kHeaderSize : 0;
    if (plainBytes > (streamBytes + 1) / 2 * 63)
        return Fail(error, "the run-length data ends before the picture does");
    if (plainBytes + image.pixels.size() > kMaxDecodeBytes) {
        error = "the PCX is too large to decode (its scan lines take " +
                std::to_string(plainBytes >> 20) + " MiB; at most " +
                std::to_string(kMaxDecodeBytes >> 20) + " MiB)";
        return false;
    }
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(plainBytes));
    std::size_t in = kHeaderSize, outPos = 0;
    while (outPos < plain.size()) {
        if (in >= dataEnd) return Fail(error, "the run-length data ends before the picture does");
        std::uint8_t b = bytes[in++];
        std::size_t count = 1;
        if ((b & 0xC0) == 0xC0) {
            count = b & 0x3Fu;
            if (in >= dataEnd) return Fail(error, "the run-length data ends inside a run");
            b = bytes[in++];
        }
        for (; count > 0 && outPos < plain.size(); --count) plain[outPos++] = b;
    }

    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* line = plain.data() + y * scanBytes;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            std::array<std::uint8_t, 4> c;
            if (rgb) {
                c = {line[x], line[lineBytes + x], line[2 * lineBytes + x], 0xFF};
            } else {
                unsigned index = 0;
                for (unsigned p = 0; p < planes; ++p) {
                    const std::size_t bit = std::size_t{x} * bits;
                    const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
                    const unsigned v = (line[p * lineBytes + bit / 8] >> shift) & ((1u << bits) - 1);
                    index |= v << (p * bits);
                }
                c = palette[index];
            }
            std::copy(c.begin(), c.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(image.Offset(x, y)));
        }
    }
    out = std::move(image);
    return true;
}

}  // namespace picture

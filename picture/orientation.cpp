/*
 * Finds the Exif orientation number in a JPEG's bytes and, separately, rebuilds a picture so that
 * it stands upright. JpegOrientation walks the marker segments to the Exif block and hands the
 * TIFF part to FromTiff, which searches the first directory in the byte order the block declares.
 * Both answer 1 for input they can't follow, and ApplyOrientation leaves the picture alone for 1,
 * so the number can be passed straight on.
 */
#include "picture/orientation.h"

#include <cstring>

namespace picture {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;

std::uint16_t Tiff16(const std::uint8_t* p, bool big) {
    return big ? qm::LoadBe16(p) : qm::LoadLe16(p);
}
std::uint32_t Tiff32(const std::uint8_t* p, bool big) {
    return big ? (std::uint32_t{qm::LoadBe16(p)} << 16) | qm::LoadBe16(p + 2) : qm::LoadLe32(p);
}

// The orientation in one Exif block (the APP1 data after "Exif\0\0").
unsigned FromTiff(qm::ByteSpan tiff) {
    if (tiff.size() < 8) return 1;
    const bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if (!big && !(tiff[0] == 'I' && tiff[1] == 'I')) return 1;
    if (Tiff16(&tiff[2], big) != 42) return 1;
    const std::uint32_t ifd = Tiff32(&tiff[4], big);
    if (!qm::InBounds(tiff.size(), ifd, 2)) return 1;
    const std::uint16_t count = Tiff16(&tiff[ifd], big);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Entries of 12 bytes follow the two-byte count: with the directory at 8, entry 0 is at 10
        // and entry 1 at 22. The sum is 64-bit so that a huge `ifd` can't wrap round to a small
        // offset.
        const std::uint64_t entry = std::uint64_t{ifd} + 2 + 12 * std::uint64_t{i};
        if (!qm::InBounds(tiff.size(), entry, 12)) return 1;
        const std::uint8_t* e = &tiff[static_cast<std::size_t>(entry)];
        if (Tiff16(e, big) != kOrientationTag) continue;
        if (Tiff16(e + 2, big) != kTypeShort) return 1;
        // A SHORT fills the first two bytes of the four-byte value field, in either byte order.
        const unsigned value = Tiff16(e + 8, big);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

}  // namespace

unsigned JpegOrientation(qm::ByteSpan jpeg) {
    // Segments from the start-of-image marker up to the first scan or frame.
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        if (jpeg[pos] != 0xFF) return 1;
        const std::uint8_t marker = jpeg[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        // C4, C8 and CC lie in the range of the frame markers but start no frame, so the walk goes
        // on past them.
        if (marker == 0xDA || marker == 0xD9 || (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                                                  marker != 0xC8 && marker != 0xCC))
            return 1;
        // The length counts its own two bytes but not the marker: 16 at position 2 puts the next
        // segment at 20.
        const std::size_t length = qm::LoadBe16(&jpeg[pos + 2]);
        if (length < 2 || !qm::InBounds(jpeg.size(), pos + 2, length)) return 1;
        static constexpr std::uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
        // The length test comes first: it keeps the comparison inside the segment and the
        // subtraction below from going negative. An APP1 segment with other content is skipped.
        if (marker == 0xE1 && length >= 2 + sizeof kExif &&
            std::memcmp(&jpeg[pos + 4], kExif, sizeof kExif) == 0)
            return FromTiff(jpeg.subspan(pos + 4 + sizeof kExif, length - 2 - sizeof kExif));
        pos += 2 + length;
    }
    return 1;
}

void ApplyOrientation(RgbaImage& image, unsigned orientation) {
    if (orientation < 2 || orientation > 8) return;
    const std::uint32_t w = image.width, h = image.height;
    const bool swap = orientation >= 5;
    RgbaImage turned;
    turned.width = swap ? h : w;
    turned.height = swap ? w : h;
    // The pixels go to a second buffer, since writing in place would overwrite ones still to be
    // read.
    turned.pixels.resize(image.pixels.size());
    for (std::uint32_t y = 0; y < turned.height; ++y) {
        for (std::uint32_t x = 0; x < turned.width; ++x) {
            // Example: for orientation 6 a stored 4x3 picture becomes 3x4, and upright (2, 0)
            // comes from stored (0, 0), so the top left corner moves to the top right.
            std::uint32_t sx = x, sy = y;  // where the upright pixel (x, y) is stored
            switch (orientation) {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y; sy = x; break;
                case 6: sx = y; sy = h - 1 - x; break;
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;
                case 8: sx = w - 1 - y; sy = x; break;
                default: break;
            }
            std::memcpy(&turned.pixels[turned.Offset(x, y)], &image.pixels[image.Offset(sx, sy)], 4);
        }
    }
    image = std::move(turned);
}

}  // namespace picture

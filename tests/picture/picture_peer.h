// Test helpers of the picture layer: fixture paths, and the RGBA pixels of a picture file as an
// independent decoder (PIL, or ImageMagick) sees them (tests require them with QM_REQUIRE_PEER,
// tests/support/peer.h).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "picture/image.h"
#include "tests/support/peer.h"

namespace picturetest {

using Bytes = std::vector<std::uint8_t>;

inline std::string DataPath(const std::string& relative) {
    return std::string(QUILMARK_TEST_DATA) + "/data/" + relative;
}

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string TempPath(const std::string& name) {
    static int counter = 0;
    return (std::filesystem::temp_directory_path() /
            ("qm_picture_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + name))
        .string();
}

inline bool HavePil() { return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0; }
inline bool HaveMagick() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

enum class Peer { kPil, kMagick };

// The pictures at `paths` decoded by the peer into 8-bit RGBA (PIL turns a JPEG upright by
// its Exif orientation), one peer process for all of them (PIL) or one a picture
// (ImageMagick). False when the peer fails on any.
inline bool PeerDecodeAll(Peer peer, const std::vector<std::string>& paths,
                          std::vector<picture::RgbaImage>& out) {
    out.assign(paths.size(), {});
    std::vector<std::string> raws, sizes;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        raws.push_back(TempPath("peer.rgba"));
        sizes.push_back(TempPath("peer.size"));
    }
    bool ok = true;
    if (peer == Peer::kPil) {
        std::string command =
            "/usr/bin/python3 -c \"import sys; from PIL import Image, ImageOps\n"
            "a = sys.argv[1:]\n"
            "for i in range(0, len(a), 3):\n"
            "    im = ImageOps.exif_transpose(Image.open(a[i])).convert('RGBA')\n"
            "    open(a[i + 1], 'wb').write(im.tobytes())\n"
            "    open(a[i + 2], 'w').write('%d %d' % im.size)\n\"";
        for (std::size_t i = 0; i < paths.size(); ++i)
            command += " '" + paths[i] + "' '" + raws[i] + "' '" + sizes[i] + "'";
        ok = std::system(command.c_str()) == 0;
    } else {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string command = "convert '" + paths[i] + "' -depth 8 RGBA:'" + raws[i] +
                                        "' 2>/dev/null; identify -format '%w %h' '" + paths[i] +
                                        "' > '" + sizes[i] + "' 2>/dev/null";
            (void)std::system(command.c_str());  // ImageMagick warns on some files it reads
        }
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::ifstream dims(sizes[i]);
        std::uint32_t w = 0, h = 0;
        dims >> w >> h;
        out[i].width = w;
        out[i].height = h;
        out[i].pixels = ReadFile(raws[i]);
        std::filesystem::remove(raws[i]);
        std::filesystem::remove(sizes[i]);
        ok = ok && w > 0 && h > 0 && out[i].pixels.size() == std::size_t{w} * h * 4;
    }
    return ok;
}

// The picture at `path` decoded by the peer.
inline bool PeerDecode(Peer peer, const std::string& path, picture::RgbaImage& out) {
    std::vector<picture::RgbaImage> images;
    const bool ok = PeerDecodeAll(peer, {path}, images);
    out = std::move(images[0]);
    return ok;
}

// Peak signal-to-noise ratio of the RGB channels of two pictures of one size, in dB.
inline double Psnr(const picture::RgbaImage& a, const picture::RgbaImage& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 0;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (i % 4 == 3) continue;
        const double d = double(a.pixels[i]) - double(b.pixels[i]);
        sum += d * d;
        ++count;
    }
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(count)));
}

// The largest difference of one channel between two pictures of one size (256 for a size
// mismatch).
inline int MaxDifference(const picture::RgbaImage& a, const picture::RgbaImage& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

}  // namespace picturetest

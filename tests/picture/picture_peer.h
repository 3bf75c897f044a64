// Test helpers of the picture layer: fixture paths, and the RGBA pixels of a picture file as an
// independent decoder (PIL, or ImageMagick) sees them. A missing peer skips, except under CI
// (the CI environment variable set), where it fails.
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

// Skips the test when a peer is missing; under CI that is a failure instead.
#define REQUIRE_PEER(have, name)                                                    \
    do {                                                                            \
        if (!(have)) {                                                              \
            if (std::getenv("CI") != nullptr) FAIL() << name << " is not installed"; \
            GTEST_SKIP() << name << " is not installed";                            \
        }                                                                           \
    } while (0)

enum class Peer { kPil, kMagick };

// The picture at `path` decoded by the peer into 8-bit RGBA. False when the peer fails.
inline bool PeerDecode(Peer peer, const std::string& path, picture::RgbaImage& out) {
    const std::string raw = TempPath("peer.rgba");
    const std::string size = TempPath("peer.size");
    std::string command;
    if (peer == Peer::kPil) {
        command = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                  "im = im.convert('RGBA'); open(sys.argv[2], 'wb').write(im.tobytes()); "
                  "open(sys.argv[3], 'w').write('%d %d' % im.size)\" '" + path + "' '" + raw + "' '" + size + "'";
    } else {
        command = "convert '" + path + "' -depth 8 RGBA:'" + raw + "' 2>/dev/null; identify -format '%w %h' '" +
                  path + "' > '" + size + "' 2>/dev/null";
    }
    const int status = std::system(command.c_str());
    std::ifstream sizes(size);
    std::uint32_t w = 0, h = 0;
    sizes >> w >> h;
    out.width = w;
    out.height = h;
    out.pixels = ReadFile(raw);
    std::filesystem::remove(raw);
    std::filesystem::remove(size);
    return (peer == Peer::kMagick || status == 0) && w > 0 && h > 0 &&
           out.pixels.size() == std::size_t{w} * h * 4;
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

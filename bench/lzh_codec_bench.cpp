// In-process times of the LZH codec beside its reference copy (the codec before its speed work)
// and zlib's deflate level 6 / inflate and zstd's decompression (level 3), on one file.
//   lzh_codec_bench FILE [RUNS]    prints one line per codec: median ms and MB/s of input
// Every codec runs RUNS times (default 9), in turns, and each result is checked.
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench/lzh_reference/lzh.h"
#include "lzh/lzh.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One contender: `run` does a single pass and reports its result through `check`, and `ms` gains
// one time per round.
struct Codec {
    std::string name;
    std::function<void()> run;
    std::vector<double> ms;
};

// Takes its own copy, so sorting leaves the caller's times in run order. It needs at least one
// value; for an even count it returns the upper middle one, such as the fifth of eight.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lzh_codec_bench FILE [RUNS]\n");
        return 2;
    }
    std::ifstream f(argv[1], std::ios::binary);
    const Bytes in(std::istreambuf_iterator<char>(f), {});
    // atoi gives 0 for text that is not a number, and max turns that into one run, so Median never
    // gets an empty list.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    if (in.empty()) {
        std::fprintf(stderr, "lzh_codec_bench: %s is empty or missing\n", argv[1]);
        return 1;
    }

    Bytes lzs(in.size() + 9);
    // The returned total becomes the stream's size. The decoders therefore get just the stream,
    // and lzs.size() is the length that both timed LZH encoders must return.
    lzs.resize(lzh::LzhCompress(lzs, in));
    Bytes gz(compressBound(static_cast<uLong>(in.size())));
    // compress2 reads this as the room available and overwrites it with the length produced, which
    // then trims the buffer.
    uLongf gz_size = static_cast<uLongf>(gz.size());
    compress2(gz.data(), &gz_size, in.data(), static_cast<uLong>(in.size()), 6);
    gz.resize(gz_size);
    Bytes zst(ZSTD_compressBound(in.size()));
    zst.resize(ZSTD_compress(zst.data(), zst.size(), in.data(), in.size(), 3));

    Bytes out(in.size() + 9), back(in.size());
    bool ok = true;
    // Once false, `ok` stays false, so one bad run in any round fails the whole program.
    auto check = [&](bool same) { ok = ok && same; };
    // The lambdas capture by reference and share `out` and `back`, which each run overwrites; this
    // works because the codecs run one after another.
    std::vector<Codec> codecs = {
        {"encode ours", [&] { check(lzh::LzhCompress(out, in) == lzs.size()); }, {}},
        {"encode before", [&] { check(lzh_ref::LzhCompress(out, in) == lzs.size()); }, {}},
        {"encode zlib -6", [&] {
             // Set anew in each run, because compress2 replaces the capacity with the compressed
             // length.
             uLongf n = static_cast<uLongf>(gz.size() + 1024);
             Bytes z(n);
             check(compress2(z.data(), &n, in.data(), static_cast<uLong>(in.size()), 6) == Z_OK);
         }, {}},
        {"decode ours", [&] { lzh::LzhDecompress(back, lzs); check(back == in); }, {}},
        {"decode before", [&] { lzh_ref::LzhDecompress(back, lzs); check(back == in); }, {}},
        {"decode zlib", [&] {
             uLongf n = static_cast<uLongf>(back.size());
             check(uncompress(back.data(), &n, gz.data(), static_cast<uLong>(gz.size())) == Z_OK);
         }, {}},
        {"decode zstd", [&] {
             check(ZSTD_decompress(back.data(), back.size(), zst.data(), zst.size()) == in.size());
         }, {}},
    };
    // Rounds go through all codecs in turn, so a slow change in the machine's speed falls on all
    // of them and not on one.
    for (int r = 0; r < runs; ++r) {
        for (auto& c : codecs) {
            const auto t0 = std::chrono::steady_clock::now();
            c.run();
            const auto t1 = std::chrono::steady_clock::now();
            c.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    }
    if (!ok) {
        std::fprintf(stderr, "lzh_codec_bench: a codec gave a wrong result\n");
        return 1;
    }
    for (const auto& c : codecs) {
        const double ms = Median(c.ms);
        // Bytes / 1000 / ms equals millions of bytes per second: 10,000,000 bytes in 50 ms print
        // as 200.0 MB/s.
        std::printf("%-16s %9.2f ms %8.1f MB/s\n", c.name.c_str(), ms,
                    static_cast<double>(in.size()) / 1e3 / ms);
    }
    return 0;
}

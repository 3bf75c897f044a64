// Throughput of LzhDecompress on a multi-megabyte -lh5- stream written by jlha, into a whole
// destination and in pieces (as quilmark-cli lzh decompress expands a stream into its file).
// Input: the LZH stream named by QUILMARK_LZH_BENCH_STREAM, default out/bench/corpus.lzs
// (the mixed corpus of bench/make_codec_corpus.sh, which bench/codec_compare.sh times beside
// gzip -d and zstd -d). Without it the program says so and exits 0.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "lzh/lzh.h"

namespace {

// Global because the benchmark function receives only its State; main fills both before the
// benchmarks run.
std::vector<std::uint8_t> g_stream;
std::vector<std::uint8_t> g_original;  // corpus.bin beside the stream, when present

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened gives the same empty result as an empty one, and the callers
    // treat both as absent.
    if (!f) return {};
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void BM_LzhDecompress(benchmark::State& state) {
    // The expanded size is read from bytes 4 to 7 of the stream, low byte first. main has already
    // refused streams under 8 bytes, so the fallback of 0 is not reached.
    const std::uint32_t expanded = qm::ReadLe32(g_stream, 4).value_or(0);
    std::vector<std::uint8_t> out(expanded);
    for (auto _ : state) {
        // These two calls keep the compiler from dropping a decode whose output is not read inside
        // the loop.
        benchmark::DoNotOptimize(lzh::LzhDecompress(out, g_stream));
        benchmark::ClobberMemory();
    }
    // Done after the loop, so the comparison is not timed; it looks at the output of the last
    // decode.
    if (!g_original.empty() && out != g_original) {
        state.SkipWithError("decoded bytes differ from corpus.bin");
        return;
    }
    // Throughput counts expanded bytes, not stream bytes: ten decodes to 8 MiB count as 80 MiB.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * expanded);
    state.counters["stream_bytes"] = static_cast<double>(g_stream.size());
}

// The pieces are only summed up, the way a sink that writes them would read them.
void BM_LzhDecompressInPieces(benchmark::State& state) {
    std::uint64_t sum = 0;
    for (auto _ : state) {
        lzh::DecodeReport report;
        benchmark::DoNotOptimize(lzh::LzhDecompressInPieces(g_stream, report, [&](std::span<const std::uint8_t> piece) {
            for (std::size_t i = 0; i < piece.size(); i += 64) sum += piece[i];
            return true;
        }));
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * qm::ReadLe32(g_stream, 4).value_or(0));
}

}  // namespace

int main(int argc, char** argv) {
    const char* env = std::getenv("QUILMARK_LZH_BENCH_STREAM");
    const std::string path = env && *env ? env : "out/bench/corpus.lzs";
    g_stream = ReadFile(path);
    if (g_stream.size() < 8) {
        std::printf("lzh_decode_bench: no input stream at %s; skipped "
                    "(make one with bench/make_codec_corpus.sh)\n",
                    path.c_str());
        return 0;
    }
    const auto slash = path.find_last_of('/');
    g_original = ReadFile((slash == std::string::npos ? "" : path.substr(0, slash + 1)) +
                          "corpus.bin");

    benchmark::RegisterBenchmark("BM_LzhDecompress", BM_LzhDecompress)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LzhDecompressInPieces", BM_LzhDecompressInPieces)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// LZH encoder throughput (input MB/s) and compressed size on the generated corpus files larger
// than 64 KiB. `--corpus-out=DIR` writes those files to DIR instead, for comparing with other
// compressors on the same data.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "lzh/lzh.h"
#include "tests/lzh/lzh_corpus.h"

namespace {

// The limit is strict, so a case of exactly 65536 bytes is left out. The loop variable is a
// non-const reference, which lets the data be moved out instead of copied.
std::vector<lzh_corpus::Case> LargeFiles() {
    std::vector<lzh_corpus::Case> out;
    for (auto& c : lzh_corpus::StreamCorpus()) {
        if (c.data.size() > 64 * 1024) out.push_back(std::move(c));
    }
    return out;
}

void Compress(benchmark::State& state, const lzh_corpus::Bytes& data) {
    // Allocated once, outside the timed loop, so the figures cover compression alone.
    std::vector<std::uint8_t> out(data.size() + 9);
    std::uint32_t total = 0;
    for (auto _ : state) {
        total = lzh::LzhCompress(out, data);
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput is counted on input bytes, so a better ratio does not change it; the compressed
    // size goes into its own counter.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["input"] = static_cast<double>(data.size());
    state.counters["compressed"] = static_cast<double>(total);
}

}  // namespace

int main(int argc, char** argv) {
    // The registered lambdas keep references to these elements, so the list must stay alive and
    // unchanged until the benchmarks have run.
    static const std::vector<lzh_corpus::Case> files = LargeFiles();
    for (int i = 1; i < argc; ++i) {
        // The prefix is 13 characters long, so "--corpus-out=/tmp/c" leaves "/tmp/c". This is
        // handled before the library sees the arguments, and no benchmark runs in this mode.
        if (std::strncmp(argv[i], "--corpus-out=", 13) == 0) {
            const std::string dir = argv[i] + 13;
            for (const auto& c : files) {
                const std::string path = dir + "/" + c.name + ".bin";
                // The temporary stream is closed at the end of the statement. It does not create
                // directories, so DIR has to exist beforehand.
                std::ofstream(path, std::ios::binary)
                    .write(reinterpret_cast<const char*>(c.data.data()), static_cast<std::streamsize>(c.data.size()));
                std::cout << path << ' ' << c.data.size() << '\n';
            }
            return 0;
        }
    }
    for (const auto& c : files) {
        benchmark::RegisterBenchmark(("LzhCompress/" + std::string(c.name)).c_str(),
                                     [&c](benchmark::State& s) { Compress(s, c.data); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

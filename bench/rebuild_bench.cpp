// Rebuild of a 1 MiB ROM with one new 150 KiB module to compress, split into the compress pass
// and the rest of the rebuild (placement, records, checksums); and the free-space figure's trials.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "lzh/lzh.h"
#include "rebuild/rebuild.h"
#include "rebuild/rebuild_space.h"
#include "romlib/romlib.h"

namespace {

constexpr std::uint32_t kRomSize = 0x100000;
constexpr std::uint32_t kNewModuleSize = 150 * 1024;

// A picture-like body: rows that repeat with small changes, so it compresses as logos do.
std::vector<std::uint8_t> LogoLikeBody() {
    std::vector<std::uint8_t> body(kNewModuleSize);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < body.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::uint8_t base = static_cast<std::uint8_t>((i % 640) / 40);
        body[i] = (seed >> 28) == 0 ? static_cast<std::uint8_t>(seed >> 16) : base;
    }
    return body;
}

// The fixture ROM: made once by rebuilding a hand-filled image with 24 stored 16 KiB modules.
const std::vector<std::uint8_t>& FixtureRom() {
    static const std::vector<std::uint8_t> rom = [] {
        RomImageHandle held = RomCreate();
        RomImage* image = held.get();
        image->parsed = 1;
        image->options = 0;
        image->romSize = kRomSize;
        image->romData.assign(kRomSize, 0xFF);
        image->bootBlockSize = image->bootRegionSize = 0x10000;
        image->bootBlockCopy.assign(0x10000, 0xFF);
        image->savedItemOffset = 0xFFE0;
        image->bootChecksumOffset = 0xFFF0;
        image->bcdDateOffset = 0xFF00;
        image->bcdTimeOffset = 0xFF04;
        for (std::uint8_t i = 0; i < 24; ++i) {
            std::vector<std::uint8_t> body(16 * 1024, i);
            ModuleRequest r{};
            r.type = static_cast<std::uint8_t>(0x40 + i);
            r.data = body;
            RomAddModule(*image, r);
        }
        RomRebuild(*image);
        std::vector<std::uint8_t> bytes(image->romData.data(), image->romData.data() + kRomSize);
        return bytes;
    }();
    return rom;
}

// A parse of the fixture with the new module added (a stream already, when `stream` is given).
RomImageHandle Prepare(const std::vector<std::uint8_t>& body, const std::vector<std::uint8_t>* stream) {
    const std::vector<std::uint8_t>& rom = FixtureRom();
    RomImageHandle image = RomCreate();
    RomParse(*image, rom);
    ModuleRequest r{};
    r.type = 0x0E;
    r.compressRequest = 1;
    const std::vector<std::uint8_t>& bytes = stream != nullptr ? *stream : body;
    r.data = bytes;
    r.isCompressed = stream != nullptr ? 1 : 0;
    RomAddModule(*image, r);
    return image;
}

void BM_CompressPass(benchmark::State& state) {
    const std::vector<std::uint8_t> body = LogoLikeBody();
    for (auto _ : state) {
        state.PauseTiming();
        RomImageHandle image = Prepare(body, nullptr);
        state.ResumeTiming();
        const RomStatus status = RebuildCompressModules(*image);
        if (status != 0) state.SkipWithError(("compress pass failed: " + std::to_string(status)).c_str());
    }
}
BENCHMARK(BM_CompressPass)->Unit(benchmark::kMillisecond);

void BM_RebuildWithoutCompression(benchmark::State& state) {
    const std::vector<std::uint8_t> body = LogoLikeBody();
    std::vector<std::uint8_t> stream(body.size() + kRomBodySlack);
    stream.resize(lzh::LzhCompress(stream, body));
    for (auto _ : state) {
        state.PauseTiming();
        RomImageHandle image = Prepare(body, &stream);
        state.ResumeTiming();
        if (RomRebuild(*image) != 0) state.SkipWithError("rebuild failed");
    }
}
BENCHMARK(BM_RebuildWithoutCompression)->Unit(benchmark::kMillisecond);

void BM_WholeRebuild(benchmark::State& state) {
    const std::vector<std::uint8_t> body = LogoLikeBody();
    for (auto _ : state) {
        state.PauseTiming();
        RomImageHandle image = Prepare(body, nullptr);
        state.ResumeTiming();
        if (RomRebuild(*image) != 0) state.SkipWithError("rebuild failed");
    }
}
BENCHMARK(BM_WholeRebuild)->Unit(benchmark::kMillisecond);

// The free-space figure of the rebuilt fixture: the trial rebuilds, each on a copy of the image
// without its ROM bytes.
void BM_FreeBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> body = LogoLikeBody();
    RomImageHandle built = Prepare(body, nullptr);
    if (RomRebuild(*built) != 0) {
        state.SkipWithError("rebuild failed");
        return;
    }
    const std::vector<std::uint8_t> rom(built->romData.data(), built->romData.data() + kRomSize);
    RomImageHandle image = RomCreate();
    if (RomParse(*image, rom) != 0) {
        state.SkipWithError("parse failed");
        return;
    }
    for (auto _ : state) {
        const auto free = RebuildFreeBytes(*image, 0x0E);
        if (!free) state.SkipWithError("no free-space figure");
        benchmark::DoNotOptimize(free);
    }
}
BENCHMARK(BM_FreeBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

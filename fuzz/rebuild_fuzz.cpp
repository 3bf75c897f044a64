// Fuzz target: any bytes that parse as a ROM are rebuilt unchanged and parsed again, so every
// step of the rebuild runs on whatever tables a damaged ROM can produce. A rebuild that succeeds
// must give a ROM whose every checksum holds and that parses again; anything else is a finding.
// The rebuilt ROM's free-space search then runs its trial rebuilds on copies of one parse: it
// must leave the image it was given as it was and answer in whole words.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/clock.h"
#include "rebuild/rebuild.h"
#include "rebuild/rebuild_space.h"
#include "rebuild/rom_check.h"
#include "romlib/romlib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetFixedClock(platform::LocalDateTime{2026, 12, 21, 13, 45, 9});
    RomImageHandle image = RomCreate();
    if (image == nullptr) return 0;
    if (RomParse(*image, std::span<const std::uint8_t>(data, size)) == rom_status::kOk &&
        RomRebuild(*image) == rom_status::kOk) {
        std::vector<std::uint8_t> rebuilt(image->romData.data(), image->romData.data() + image->romSize);
        image.reset();
        const RomCheckReport report = RomCheckSums(rebuilt);
        if (!report.Ok()) {
            std::fprintf(stderr, "rebuilt ROM fails its checksums: %s\n", report.failures.front().c_str());
            std::abort();
        }
        RomImageHandle again = RomCreate();
        if (again == nullptr) return 0;
        const RomStatus status = RomParse(*again, rebuilt);
        if (status != rom_status::kOk) {
            std::fprintf(stderr, "rebuilt ROM does not parse again: status 0x%X\n", status);
            std::abort();
        }
        const std::vector<std::uint8_t> parsedBytes(again->romData.data(), again->romData.data() + again->romSize);
        const auto largest = RebuildLargestBody(rebuilt, 0x0E);
        const auto free = RebuildFreeBytes(*again, 0x0E);
        if (!std::equal(parsedBytes.begin(), parsedBytes.end(), again->romData.data()) ||
            (largest && *largest % 4 != 0) || (free && *free % 4 != 0)) {
            std::fprintf(stderr, "free-space search: the image changed or not whole words\n");
            std::abort();
        }
    }
    return 0;
}

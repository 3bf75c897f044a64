// Fuzz target: any bytes that parse as a ROM are rebuilt unchanged and parsed again, so every
// step of the rebuild runs on whatever tables a damaged ROM can produce. A rebuild that succeeds
// must give a ROM whose every checksum holds and that parses again; anything else is a finding.
// The rebuilt ROM's free-space search then runs its trial rebuilds on copies of one parse: it
// must leave the current image as it was and answer in whole words.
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
    if (RomCreate() != rom_status::kOk) return 0;
    if (RomParse(std::span<const std::uint8_t>(data, size)) == rom_status::kOk &&
        RomRebuild() == rom_status::kOk) {
        RomImage* image = RomGetCurrent();
        std::vector<std::uint8_t> rebuilt(image->romData, image->romData + image->romSize);
        RomClose();
        const RomCheckReport report = RomCheckSums(rebuilt);
        if (!report.Ok()) {
            std::fprintf(stderr, "rebuilt ROM fails its checksums: %s\n", report.failures.front().c_str());
            std::abort();
        }
        if (RomCreate() != rom_status::kOk) return 0;
        const RomStatus again = RomParse(rebuilt);
        if (again != rom_status::kOk) {
            std::fprintf(stderr, "rebuilt ROM does not parse again: status 0x%X\n", again);
            std::abort();
        }
        RomImage* const current = RomGetCurrent();
        const auto largest = RebuildLargestBody(rebuilt, 0x0E);
        if (RomGetCurrent() != current || (largest && *largest % 4 != 0)) {
            std::fprintf(stderr, "free-space search: current image changed or not whole words\n");
            std::abort();
        }
    }
    RomClose();
    return 0;
}

// Fuzz target: any bytes that parse as a ROM are rebuilt unchanged and parsed again, so every
// step of the rebuild runs on whatever tables a damaged ROM can produce.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/clock.h"
#include "rebuild/rebuild.h"
#include "romlib/romlib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetFixedClock(platform::LocalDateTime{2026, 12, 21, 13, 45, 9});
    if (RomCreate() != rom_status::kOk) return 0;
    if (RomParse(std::span<const std::uint8_t>(data, size)) == rom_status::kOk &&
        RomRebuild() == rom_status::kOk) {
        RomImage* image = RomGetCurrent();
        std::vector<std::uint8_t> rebuilt(image->romData, image->romData + image->romSize);
        RomClose();
        if (RomCreate() != rom_status::kOk) return 0;
        (void)RomParse(rebuilt);
    }
    RomClose();
    return 0;
}

// Fuzz target: any bytes through RomCreate, RomParse and RomClose.
#include <cstdint>
#include <span>

#include "romlib/romlib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (RomCreate() != rom_status::kOk) return 0;
    (void)RomParse(std::span<const std::uint8_t>(data, size));
    RomClose();
    return 0;
}

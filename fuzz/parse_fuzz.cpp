// Fuzz target: any bytes through RomCreate and RomParse, the image released after.
#include <cstdint>
#include <span>

#include "romlib/romlib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const RomImageHandle image = RomCreate();
    if (image == nullptr) return 0;
    (void)RomParse(*image, std::span<const std::uint8_t>(data, size));
    return 0;
}

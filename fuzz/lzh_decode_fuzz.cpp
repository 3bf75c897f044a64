// Fuzz target: any bytes as an LZH stream. The destination is sized from the stream's own
// expanded-size field (capped at 64 KiB), so the decoder's bounds are exercised as callers use it.
#include <cstdint>
#include <span>
#include <vector>

#include "common/bytes.h"
#include "lzh/lzh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> stream(data, size);
    const std::uint32_t expanded = qm::ReadLe32(stream, 4).value_or(0);
    std::vector<std::uint8_t> out(expanded < (1u << 16) ? expanded : (1u << 16));
    (void)lzh::LzhDecompress(out, stream);
    return 0;
}

// Damaged copies of the sample ROM (quilmark-sample's sample.rom, whose layout is fixed), for the
// damage table that replace must refuse and, told to go on, keep visible: each case names what it
// damages and the words a check of the damaged ROM, and of a forced replace's output, must show.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace qmtest {

struct DamageCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    // A failure line of `verify` on the damaged ROM, and on the output of a forced replace of the
    // full-screen logo (null: the output verifies, the damage was in the module replaced).
    const char* failure;
    const char* kept;
};

namespace damage_detail {

inline std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}
inline void PutLe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Makes the module checksum of the header at `header` hold again (header and body sum to zero).
inline void ResealModule(std::vector<std::uint8_t>& rom, std::size_t header) {
    const std::uint32_t size = Le32(rom, header);
    PutLe32(rom, header + 4, 0);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 20u + size; i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4 && i + k < 20u + size; ++k)
            word |= std::uint32_t{rom[header + i + k]} << (8 * k);
        sum += word;
    }
    PutLe32(rom, header + 4, 0u - sum);
}

// Headers of the sample's modules (link field offset less 8).
inline constexpr std::size_t kSmallLogoHeader = 0xDFB50;  // module 2, type 1Ah, compressed
inline constexpr std::size_t kCodeHeader = 0xD4D90;       // module 4, type 05h, compressed
inline constexpr std::size_t kDataHeader = 0xD1D70;       // module 5, type 02h, stored
inline constexpr std::size_t kSlot = 0xDFFE0;

}  // namespace damage_detail

inline std::vector<DamageCase> SampleDamageCases() {
    using namespace damage_detail;
    return {
        {"damaged code module", [](auto& rom) { rom[kDataHeader + 20 + 100] ^= 0x01; },
         "FAIL module 5, main chain entry 4 (type 02h", "FAIL module 5, main chain entry 4 (type 02h"},
        {"damaged logo module", [](auto& rom) { rom[kSmallLogoHeader + 20 + 100] ^= 0x01; },
         "FAIL module 2, main chain entry 1 (type 1Ah", "FAIL module 2, main chain entry 1 (type 1Ah"},
        {"corrupt stream under holding checksums",
         [](auto& rom) {
             // The stream's expanded size claims 4 KiB more than it holds; the module's checksum
             // is made to hold again, so only a decode finds it.
             const std::size_t at = kCodeHeader + 20 + 4;
             PutLe32(rom, at, Le32(rom, at) + 4096);
             ResealModule(rom, kCodeHeader);
         },
         "FAIL module 4 (type 05h): its stream does not decode",
         "FAIL module 4 (type 05h): its stream does not decode"},
        {"damaged slot", [](auto& rom) { rom[kSlot + 24] ^= 0x01; }, "FAIL signature slot at DFFE0h",
         "FAIL signature slot at DFFE0h"},
        {"damaged boot block", [](auto& rom) { rom[rom.size() - 0x100] ^= 0x01; },
         "FAIL boot block (10000h bytes): checksum does not hold",
         "FAIL boot block (10000h bytes): checksum does not hold"},
        {"damaged full-screen logo, the one replaced",
         [](auto& rom) { rom[0xDFC60 + 40] ^= 0x01; }, "FAIL module 1, main chain entry 0 (type 0Eh",
         nullptr},
    };
}

}  // namespace qmtest

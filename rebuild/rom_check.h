// The checksum checker: walks a ROM held in a buffer and verifies every checksum it carries, each
// as the rebuild computes it. Backs `quilmark-cli verify`.
//
// Checked: every header of the main chain (single modules and alias headers sum to zero, non-final
// parts carry 0xFFFFFFFF, a final part sums to zero with the pieces before it), the boot block
// (with a BBFS block inside it read as the zeros it held when the sum was taken), the signature
// slot's range (with the data areas and NCB blocks read as the fill byte they held when the sum
// was taken), and every block listed in the build records plus the extended boot block: header
// checksum, block checksum and the modules on the block's own chain.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One checksum looked at, or one structure that kept a sum from being checked.
struct RomCheckItem {
    std::string place;                   // "boot block (10000h bytes)", "main chain entry 2 (...)"
    std::optional<std::uint32_t> header;  // file offset of the module header, for a module's sum
    bool held = false;
    std::string problem;                 // why it failed; empty when it held
};

struct RomCheckReport {
    std::vector<std::string> failures;  // one human-readable line per failure: "place: problem"
    std::uint32_t sumsChecked = 0;      // checksums looked at, held or not
    std::vector<RomCheckItem> items;    // every sum checked and every failure, in check order

    bool Ok() const { return failures.empty(); }
};

// Reads only inside `rom`; damaged structures are reported as failures.
RomCheckReport RomCheckSums(std::span<const std::uint8_t> rom);

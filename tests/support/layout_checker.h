// An independent checker of rebuilt ROMs, written from the file layout alone. It shares no code
// with the ROM library or its own checker, so a fault in the rebuild cannot be repeated here and
// pass unseen.
//
// It recomputes every checksum a rebuilt ROM carries and what each one must cover:
// - the main chain: a single module sums to zero over its header and body, an alias header over
//   its 20 bytes, a non-final part carries 0xFFFFFFFF, a final part sums to zero together with
//   the pieces before it;
// - the signature slot: where it must lie (the top 32-byte place of the highest gap of the module
//   area), the number of 8-byte units it covers (from the last header of the chain in the simple
//   layout, from the start of the ROM in the extended one) and the sum over them, with data areas
//   and NCB blocks read as the fill byte they held when the sum was taken;
// - the boot block (a BBFS block inside it read as zeros), the extended boot block and every
//   listed block: header sum, block sum and the modules on the block's own chain.
// It reads the build records it needs from a stored build-record module, as the rebuild writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rombuilder/rom_builder.h"

namespace qmtest {

struct LayoutReport {
    std::vector<std::string> failures;  // one line per fault
    std::uint32_t sumsChecked = 0;      // checksums recomputed, held or not
    std::optional<std::uint32_t> slotOffset;          // where the slot was found
    std::optional<std::uint32_t> expectedSlotOffset;  // where it must lie
    bool extendedLayout = false;

    bool Ok() const { return failures.empty(); }
};

LayoutReport CheckLayout(const Bytes& rom);

}  // namespace qmtest

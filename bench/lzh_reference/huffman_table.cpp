#include "bench/lzh_reference/huffman_table.h"

#include <algorithm>
#include <array>

namespace lzh_ref {
namespace {

constexpr unsigned kMaxBits = 16;

// Number of symbols of each length 1..16 (index 0 unused).
std::array<std::uint32_t, kMaxBits + 1> CountLengths(std::span<const std::uint8_t> lengths) {
    std::array<std::uint32_t, kMaxBits + 1> count{};
    for (std::uint8_t len : lengths) {
        if (len >= 1 && len <= kMaxBits) ++count[len];
    }
    return count;
}

}  // namespace

std::uint32_t CodeSpaceUsed(std::span<const std::uint8_t> lengths) {
    const auto count = CountLengths(lengths);
    std::uint32_t used = 0;
    for (unsigned len = 1; len <= kMaxBits; ++len) used += count[len] << (kMaxBits - len);
    return used;
}

bool AssignCanonicalCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes) {
    const auto count = CountLengths(lengths);
    // Right-aligned first code of each length: start[i + 1] = (start[i] + count[i]) * 2.
    std::array<std::uint32_t, kMaxBits + 2> start{};
    for (unsigned len = 1; len <= kMaxBits; ++len) start[len + 1] = (start[len] + count[len]) << 1;
    const std::size_t n = std::min(lengths.size(), codes.size());
    for (std::size_t sym = 0; sym < n; ++sym) {
        const std::uint8_t len = lengths[sym];
        if (len >= 1 && len <= kMaxBits) {
            codes[sym] = static_cast<std::uint16_t>(start[len]++);
        } else {
            codes[sym] = 0;
        }
    }
    return CodeSpaceUsed(lengths) == kCodeSpace;
}

void FillDecodeTable(const DecodeTable& out, std::uint16_t symbol) {
    std::fill(out.table.begin(), out.table.end(), symbol);
}

void BuildDecodeTable(std::span<const std::uint8_t> lengths, const DecodeTable& out) {
    const auto n = static_cast<std::uint32_t>(lengths.size());
    const unsigned bits = out.table_bits;
    const auto count = CountLengths(lengths);

    // First code of each length, left-aligned in 16 bits. Kept in 32 bits so that an over-full
    // length set shows as codes at or beyond 65536 instead of wrapping onto earlier codes.
    std::array<std::uint32_t, kMaxBits + 1> next_code{};
    std::uint32_t code = 0;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
        next_code[len] = code;
        code += count[len] << (kMaxBits - len);
    }

    // Entries that no code reaches decode as symbol 0.
    std::fill(out.table.begin(), out.table.end(), std::uint16_t{0});

    const std::uint32_t node_end = std::min<std::uint32_t>(
        {n > 0 ? 2 * n - 1 : 0, static_cast<std::uint32_t>(out.left.size()),
         static_cast<std::uint32_t>(out.right.size())});
    std::uint32_t next_node = n;

    for (std::uint32_t sym = 0; sym < n; ++sym) {
        const unsigned len = lengths[sym];
        if (len == 0 || len > kMaxBits) continue;
        const std::uint32_t weight = 1u << (kMaxBits - len);
        const std::uint32_t c = next_code[len];
        next_code[len] += weight;
        if (c + weight > kCodeSpace) continue;  // beyond the code space: no room for this code

        const std::uint32_t first = c >> (kMaxBits - bits);
        if (len <= bits) {
            const std::uint32_t span_len = 1u << (bits - len);
            std::fill_n(out.table.begin() + first, span_len, static_cast<std::uint16_t>(sym));
            continue;
        }

        // Longer code: a path of tree nodes below the table entry, one per further bit.
        std::uint16_t* slot = &out.table[first];
        bool placed = true;
        for (unsigned bit = kMaxBits - 1 - bits; bit >= kMaxBits - len && bit < kMaxBits; --bit) {
            if (*slot == 0) {
                if (next_node >= node_end) {
                    placed = false;
                    break;
                }
                out.left[next_node] = 0;
                out.right[next_node] = 0;
                *slot = static_cast<std::uint16_t>(next_node++);
            } else if (*slot < n) {
                placed = false;  // a shorter code already ends here
                break;
            }
            slot = ((c >> bit) & 1u) ? &out.right[*slot] : &out.left[*slot];
        }
        if (placed && *slot == 0) *slot = static_cast<std::uint16_t>(sym);
    }
}

}  // namespace lzh_ref

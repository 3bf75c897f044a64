// Canonical Huffman codes of the -lh5- method (codes of length 1 first, equal lengths in symbol
// order, at most 16 bits) and the lookup table + tree that decodes them.
#pragma once

#include <cstdint>
#include <span>

namespace lzh_ref {

inline constexpr unsigned kCodeSpace = 1u << 16;  // left-aligned 16-bit code space

// Sum of 2^(16 - length) over the non-zero lengths; 65536 when the lengths fill the code space
// exactly. Lengths above 16 are not codes and count nothing.
std::uint32_t CodeSpaceUsed(std::span<const std::uint8_t> lengths);

// Canonical codes, right-aligned in `codes` (the low `length` bits are the code, sent most
// significant bit first); symbols of length 0 (or above 16) get code 0. `codes` must hold
// lengths.size() entries. Returns true when the lengths fill the code space exactly.
bool AssignCanonicalCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes);

// Lookup structure for one alphabet of n symbols: `table` (2^table_bits entries) is indexed by
// the next table_bits bits of the stream; an entry below n is a symbol, an entry of n or more
// is a tree node whose children (left for a 0 bit, right for a 1 bit) are in `left`/`right`.
// Tree nodes are numbered n .. 2n - 2, so both child arrays need 2n - 1 entries.
struct DecodeTable {
    std::span<std::uint16_t> table;
    unsigned table_bits;
    std::span<std::uint16_t> left;
    std::span<std::uint16_t> right;
};

// Builds `out` for the symbols of `lengths` (n = lengths.size()). Whatever the lengths, every
// entry and every reachable tree node afterwards holds a symbol below n or a node below 2n - 1:
// lengths above 16 are ignored, codes that fall outside an over-full code space are left out,
// and the entries no code covers decode as symbol 0.
void BuildDecodeTable(std::span<const std::uint8_t> lengths, const DecodeTable& out);

// Makes every lookup decode as `symbol` (a table sent as a single value).
void FillDecodeTable(const DecodeTable& out, std::uint16_t symbol);

// Decodes one symbol of an alphabet of n symbols from `peek16`, the next 16 bits of the stream
// (first bit in bit 15). The caller then drops the symbol's code length.
inline std::uint16_t DecodeSymbol(const DecodeTable& t, unsigned n, std::uint32_t peek16) {
    std::uint16_t s = t.table[peek16 >> (16 - t.table_bits)];
    if (s >= n) {
        std::uint32_t mask = 1u << (15 - t.table_bits);
        do {
            s = (peek16 & mask) ? t.right[s] : t.left[s];
            mask >>= 1;
        } while (s >= n && mask != 0);
        if (s >= n) s = 0;  // a path longer than 16 bits cannot be built; kept for safety
    }
    return s;
}

}  // namespace lzh_ref

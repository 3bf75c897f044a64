// Canonical Huffman codes of the -lh5- method (codes of length 1 first, equal lengths in symbol
// order, at most 16 bits) and the lookup table + tree that decodes them.
#pragma once

#include <cstdint>
#include <span>

namespace lzh {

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

// The same lookup with the length in each table entry: bits 0..5 the bits to drop and bits
// 6..15 the symbol or tree node of the plain table's entry. A symbol's entry holds its code
// length (an entry no code covers: symbol 0's length), a tree node's entry 0: the walk from the
// node decides, and the symbol's length is dropped after it.
inline constexpr unsigned kFastSymbolShift = 6;
inline constexpr std::uint32_t kFastLengthMask = (1u << kFastSymbolShift) - 1;
struct FastDecodeTable {
    std::span<std::uint32_t> table;
    unsigned table_bits;
    std::span<std::uint16_t> left;
    std::span<std::uint16_t> right;
};

// Builds `out` for the symbols of `lengths` (n = lengths.size()). Whatever the lengths, every
// entry and every reachable tree node afterwards holds a symbol below n or a node below 2n - 1:
// lengths above 16 are ignored, codes that fall outside an over-full code space are left out,
// and the entries no code covers decode as symbol 0.
void BuildDecodeTable(std::span<const std::uint8_t> lengths, const DecodeTable& out);

// The same table as BuildDecodeTable, as fast entries.
void BuildDecodeTable(std::span<const std::uint8_t> lengths, const FastDecodeTable& out);

// Makes every lookup decode as `symbol` (a table sent as a single value). As fast entries, the
// length dropped is `symbol`'s in `lengths`.
void FillDecodeTable(const DecodeTable& out, std::uint16_t symbol);
void FillDecodeTable(const FastDecodeTable& out, std::span<const std::uint8_t> lengths,
                     std::uint16_t symbol);

// The symbol that tree node `s` (at or above n) leads to, from the bits of `peek16` after the
// first table_bits.
inline std::uint16_t DecodeFromNode(std::span<const std::uint16_t> left,
                                    std::span<const std::uint16_t> right, unsigned table_bits,
                                    unsigned n, std::uint16_t s, std::uint32_t peek16) {
    std::uint32_t mask = 1u << (15 - table_bits);
    do {
        s = (peek16 & mask) ? right[s] : left[s];
        mask >>= 1;
    } while (s >= n && mask != 0);
    return s < n ? s : 0;  // a path longer than 16 bits cannot be built; kept for safety
}

// Decodes one symbol of an alphabet of n symbols from `peek16`, the next 16 bits of the stream
// (first bit in bit 15). The caller then drops the symbol's code length.
inline std::uint16_t DecodeSymbol(const DecodeTable& t, unsigned n, std::uint32_t peek16) {
    const std::uint16_t s = t.table[peek16 >> (16 - t.table_bits)];
    return s < n ? s : DecodeFromNode(t.left, t.right, t.table_bits, n, s, peek16);
}

}  // namespace lzh

#include "lzh/huffman_table.h"

#include <algorithm>
#include <array>

namespace lzh {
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

void FillDecodeTable(const FastDecodeTable& out, std::span<const std::uint8_t> lengths,
                     std::uint16_t symbol) {
    const std::uint32_t length = symbol < lengths.size() ? lengths[symbol] : 0u;
    std::fill(out.table.begin(), out.table.end(), std::uint32_t{symbol} << kFastSymbolShift | length);
}

namespace {

// The plain table's entry for a symbol or node, and back.
struct PlainEntry {
    static std::uint16_t Make(std::uint32_t value) { return static_cast<std::uint16_t>(value); }
    static std::uint32_t Value(std::uint16_t entry) { return entry; }
};
// A fast entry: the value with its symbol's length (a node's: 0).
struct FastEntry {
    std::span<const std::uint8_t> lengths;
    std::uint32_t Make(std::uint32_t value) const {
        return value << kFastSymbolShift | (value < lengths.size() ? lengths[value] : 0u);
    }
    static std::uint32_t Value(std::uint32_t entry) { return entry >> kFastSymbolShift; }
};

template <typename Entry, typename Encoding>
void BuildTable(std::span<const std::uint8_t> lengths, std::span<Entry> table, unsigned bits,
                std::span<std::uint16_t> left, std::span<std::uint16_t> right,
                const Encoding& encoding) {
    const auto n = static_cast<std::uint32_t>(lengths.size());
    const auto count = CountLengths(lengths);

    // First code of each length, left-aligned in 16 bits. Kept in 32 bits so that an over-full
    // length set shows as codes at or beyond 65536 instead of wrapping onto earlier codes.
    std::array<std::uint32_t, kMaxBits + 1> next_code{};
    std::uint32_t code = 0;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
        next_code[len] = code;
        code += count[len] << (kMaxBits - len);
    }

    // Entries that no code reaches decode as symbol 0. The codes of `bits` or fewer bits tile
    // the table from its start (each length's codes follow the shorter ones', every code
    // aligned to its own size, and none crosses the end of the code space): only the entries
    // behind them, where longer codes' nodes or nothing will be, are filled first.
    std::uint32_t short_end = 0;
    for (unsigned len = 1; len <= bits; ++len) short_end += count[len] << (kMaxBits - len);
    short_end = std::min(short_end, kCodeSpace) >> (kMaxBits - bits);
    std::fill(table.begin() + short_end, table.end(), encoding.Make(0));

    const std::uint32_t node_end = std::min<std::uint32_t>(
        {n > 0 ? 2 * n - 1 : 0, static_cast<std::uint32_t>(left.size()),
         static_cast<std::uint32_t>(right.size())});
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
            std::fill_n(table.begin() + first, span_len, encoding.Make(sym));
            continue;
        }

        // Longer code: a path of tree nodes below the table entry, one per further bit.
        std::uint32_t at = encoding.Value(table[first]);
        if (at == 0) {
            if (next_node >= node_end) continue;
            left[next_node] = 0;
            right[next_node] = 0;
            at = next_node++;
            table[first] = encoding.Make(at);
        } else if (at < n) {
            continue;  // a shorter code already ends here
        }
        std::uint16_t* slot = nullptr;
        bool placed = true;
        for (unsigned bit = kMaxBits - 1 - bits; bit >= kMaxBits - len && bit < kMaxBits; --bit) {
            if (slot != nullptr) {
                if (*slot == 0) {
                    if (next_node >= node_end) {
                        placed = false;
                        break;
                    }
                    left[next_node] = 0;
                    right[next_node] = 0;
                    *slot = static_cast<std::uint16_t>(next_node++);
                } else if (*slot < n) {
                    placed = false;  // a shorter code already ends here
                    break;
                }
                at = *slot;
            }
            slot = ((c >> bit) & 1u) ? &right[at] : &left[at];
        }
        if (placed && *slot == 0) *slot = static_cast<std::uint16_t>(sym);
    }
}

}  // namespace

void BuildDecodeTable(std::span<const std::uint8_t> lengths, const DecodeTable& out) {
    BuildTable(lengths, out.table, out.table_bits, out.left, out.right, PlainEntry{});
}

void BuildDecodeTable(std::span<const std::uint8_t> lengths, const FastDecodeTable& out) {
    BuildTable(lengths, out.table, out.table_bits, out.left, out.right, FastEntry{lengths});
}

}  // namespace lzh

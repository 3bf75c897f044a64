#include "lzh/huffman_table.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using lzh::DecodeTable;

struct Tables {
    explicit Tables(unsigned tableBits, std::size_t n)
        : table(std::size_t{1} << tableBits), left(2 * n - 1), right(2 * n - 1), bits(tableBits) {}
    DecodeTable View() { return {table, bits, left, right}; }
    std::vector<std::uint16_t> table, left, right;
    unsigned bits;
};

TEST(CanonicalCodes, DeflateExample) {
    // RFC 1951 3.2.2: lengths (3, 3, 3, 3, 3, 2, 4, 4) give 010 011 100 101 110 00 1110 1111.
    const std::array<std::uint8_t, 8> lengths{3, 3, 3, 3, 3, 2, 4, 4};
    std::array<std::uint16_t, 8> codes{};
    EXPECT_TRUE(lzh::AssignCanonicalCodes(lengths, codes));
    EXPECT_EQ(codes, (std::array<std::uint16_t, 8>{2, 3, 4, 5, 6, 0, 14, 15}));
    EXPECT_FALSE(lzh::AssignCanonicalCodes(std::array<std::uint8_t, 2>{1, 2}, codes));
}

// Every symbol decodes from its own code, short codes through the table and codes longer than
// the table width through the tree, up to 16 bits.
TEST(DecodeTable, EveryCodeDecodesToItsSymbol) {
    // Lengths 1, 2, ..., 15, 16, 16 fill the code space exactly; shuffled over the symbols so
    // canonical order is not plain symbol order.
    std::vector<std::uint8_t> lengths{16, 3, 1, 12, 13, 16, 2, 9, 14, 4, 5, 6, 15, 7, 8, 10, 11};
    ASSERT_EQ(lzh::CodeSpaceUsed(lengths), lzh::kCodeSpace);
    std::vector<std::uint16_t> codes(lengths.size());
    ASSERT_TRUE(lzh::AssignCanonicalCodes(lengths, codes));
    for (unsigned bits : {8u, 12u}) {
        Tables t(bits, lengths.size());
        lzh::BuildDecodeTable(lengths, t.View());
        for (std::size_t sym = 0; sym < lengths.size(); ++sym) {
            const std::uint32_t left_aligned = std::uint32_t{codes[sym]} << (16 - lengths[sym]);
            // Whatever follows the code must not matter.
            for (std::uint32_t tail : {0u, 0xFFFFu}) {
                const std::uint32_t peek =
                    left_aligned | (tail & ((1u << (16 - lengths[sym])) - 1));
                EXPECT_EQ(lzh::DecodeSymbol(t.View(), static_cast<unsigned>(lengths.size()), peek), sym)
                    << "bits " << bits << " symbol " << sym;
            }
        }
    }
}

// Length sets that are not Huffman codes.
const std::vector<std::vector<std::uint8_t>>& MalformedLengths() {
    static const std::vector<std::vector<std::uint8_t>> cases = {
        {1, 1, 1, 1},                  // over-full: the third and fourth codes have no room
        {1, 2, 17, 200, 2},            // lengths above 16 are not codes
        {14, 14, 14, 1, 16, 16, 1},    // over-full with codes longer than the table width
        {0, 0, 0, 13},                 // under-full: most entries reached by no code
        std::vector<std::uint8_t>(19, 16),
    };
    return cases;
}

// Malformed length sets still give a table whose every lookup is a symbol of the alphabet.
TEST(DecodeTable, MalformedLengthsStayInsideTheAlphabet) {
    for (const auto& lengths : MalformedLengths()) {
        Tables t(8, lengths.size());
        lzh::BuildDecodeTable(lengths, t.View());
        for (std::uint32_t peek = 0; peek < 0x10000; ++peek) {
            ASSERT_LT(lzh::DecodeSymbol(t.View(), static_cast<unsigned>(lengths.size()), peek), lengths.size());
        }
    }
    // Codes that fit keep decoding: in {1, 1, 1, 1} symbols 0 and 1 own the two halves.
    Tables t(8, 4);
    lzh::BuildDecodeTable(std::vector<std::uint8_t>{1, 1, 1, 1}, t.View());
    EXPECT_EQ(lzh::DecodeSymbol(t.View(), 4, 0x0000), 0);
    EXPECT_EQ(lzh::DecodeSymbol(t.View(), 4, 0x8000), 1);
}

// The fast table is the plain one with each symbol's length beside it (a tree node's: 0) and
// the same tree, for real codes and malformed ones alike, and so is a table of one value. What
// the tables held before does not matter: every entry is written.
TEST(DecodeTable, FastEntriesAreThePlainOnesWithTheirLengths) {
    std::vector<std::vector<std::uint8_t>> cases = MalformedLengths();
    cases.push_back({16, 3, 1, 12, 13, 16, 2, 9, 14, 4, 5, 6, 15, 7, 8, 10, 11});
    cases.push_back({3, 0, 2, 1, 3});  // symbol 0 neither first nor the shortest
    for (const auto& lengths : cases) {
        for (unsigned bits : {8u, 12u}) {
            const auto n = static_cast<unsigned>(lengths.size());
            Tables plain(bits, n);
            lzh::BuildDecodeTable(lengths, plain.View());
            Tables stale(bits, n);
            std::fill(stale.table.begin(), stale.table.end(), std::uint16_t{0xA5A5});
            lzh::BuildDecodeTable(lengths, stale.View());
            ASSERT_EQ(stale.table, plain.table) << "bits " << bits;
            std::vector<std::uint32_t> fast(plain.table.size(), 0xA5A5A5A5u);
            std::vector<std::uint16_t> left(2 * n - 1), right(2 * n - 1);
            const auto check = [&](const char* what) {
                for (std::size_t i = 0; i < fast.size(); ++i) {
                    const std::uint32_t e = plain.table[i];
                    ASSERT_EQ(fast[i], e << lzh::kFastSymbolShift | (e < n ? lengths[e] : 0u))
                        << what << ", bits " << bits << ", entry " << i;
                }
            };
            lzh::BuildDecodeTable(lengths, lzh::FastDecodeTable{fast, bits, left, right});
            check("built");
            EXPECT_EQ(left, plain.left);
            EXPECT_EQ(right, plain.right);
            lzh::FillDecodeTable(plain.View(), static_cast<std::uint16_t>(n - 1));
            lzh::FillDecodeTable(lzh::FastDecodeTable{fast, bits, left, right}, lengths,
                                 static_cast<std::uint16_t>(n - 1));
            check("filled");
        }
    }
}

}  // namespace

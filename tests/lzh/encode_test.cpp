#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "lzh/bit_writer.h"
#include "lzh/block_coder.h"
#include "lzh/huffman_table.h"
#include "lzh/lzh.h"
#include "lzh/match_finder.h"
#include "tests/lzh/lzh_corpus.h"

namespace {

using lzh_corpus::Bytes;

struct Item {
    std::uint16_t c;
    std::uint16_t d;
    bool operator==(const Item&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Item& i) {
    return os << '{' << i.c << ',' << i.d << '}';
}

class Recorder final : public lzh::ItemSink {
public:
    void Put(std::uint16_t c, std::uint16_t d) override { items.push_back({c, d}); }
    bool Stopped() const override { return false; }
    std::vector<Item> items;
};

std::vector<Item> Parse(const Bytes& in) {
    Recorder rec;
    lzh::MatchFinder finder;
    finder.Parse(in, rec);
    return rec.items;
}

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Expands parse items the way a decoder does, checking each against the method's limits.
::testing::AssertionResult Replays(const std::vector<Item>& items, const Bytes& in) {
    Bytes out;
    for (std::size_t n = 0; n < items.size(); ++n) {
        const Item it = items[n];
        if (it.c < 256) {
            out.push_back(static_cast<std::uint8_t>(it.c));
            continue;
        }
        const std::size_t len = it.c - 253u;
        const std::size_t dist = it.d + 1u;
        if (it.c > 509 || dist > 8192 || dist > out.size()) {
            return ::testing::AssertionFailure() << "item " << n << " " << it << " at " << out.size();
        }
        for (std::size_t k = 0; k < len; ++k) out.push_back(out[out.size() - dist]);
        if (out.size() > in.size() ||
            !std::equal(out.end() - static_cast<std::ptrdiff_t>(len), out.end(),
                        in.begin() + static_cast<std::ptrdiff_t>(out.size() - len))) {
            return ::testing::AssertionFailure() << "item " << n << " " << it << " copies wrong bytes at "
                                                 << out.size() - len;
        }
    }
    if (out != in) return ::testing::AssertionFailure() << "expands to " << out.size() << " bytes";
    return ::testing::AssertionSuccess();
}

// MSB-first bit string builder for expected streams.
struct Bits {
    void Put(unsigned n, std::uint32_t v) {
        for (unsigned i = n; i-- > 0;) bits.push_back((v >> i) & 1);
    }
    Bytes Packed() const {
        Bytes out((bits.size() + 7) / 8, 0);
        for (std::size_t i = 0; i < bits.size(); ++i) {
            if (bits[i]) out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
        }
        return out;
    }
    std::vector<int> bits;
};

// ---- bit writer ----

TEST(LzhBitWriter, PacksMostSignificantBitFirst) {
    struct Case {
        std::vector<std::pair<unsigned, std::uint32_t>> puts;
        Bytes expected;
    };
    const Case cases[] = {
        {{{3, 5}, {5, 1}, {16, 0xABCD}}, {0xA1, 0xAB, 0xCD}},
        {{{1, 1}}, {0x80}},
        {{{12, 0xFFF}, {4, 0}}, {0xFF, 0xF0}},
        {{{7, 0x7F}, {16, 0x8001}, {9, 0x1FF}}, {0xFF, 0x00, 0x03, 0xFF}},
        {{{4, 0xF3}}, {0x30}},  // only the low n bits of a value are written
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 8> out{};
        lzh::BitWriter w;
        w.Start(out, 8);
        for (auto [n, v] : c.puts) w.Put(n, v);
        w.Flush();
        ASSERT_EQ(w.BytesWritten(), c.expected.size());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + w.BytesWritten()), c.expected);
        EXPECT_FALSE(w.GaveUp());
    }
}

TEST(LzhBlockCoder, LimitTenWritesNoEleventhByte) {
    std::array<std::uint8_t, 64> out;
    out.fill(0xAA);
    lzh::BlockCoder coder;
    coder.Start(out, 10);
    for (int i = 0; i < 200; ++i) coder.Put(static_cast<std::uint16_t>(i % 7 ? i % 256 : 300), 77);
    coder.Finish();
    EXPECT_TRUE(coder.GaveUp());
    EXPECT_EQ(coder.BytesWritten(), 10u);
    EXPECT_TRUE(std::all_of(out.begin() + 10, out.end(), [](std::uint8_t b) { return b == 0xAA; }));

    // An item this method cannot code (symbol 510, distance value 8192) is a give-up, not a
    // wrong stream.
    for (auto [c, d] : {std::pair<std::uint16_t, std::uint16_t>{510, 0}, {300, 8192}}) {
        coder.Start(out, 64);
        coder.Put(c, d);
        EXPECT_TRUE(coder.GaveUp());
    }
}

// ---- block layout ----

// Blocks of one C symbol (and no or one P symbol) have a fixed 52-bit header and code their
// items with no bits, so the expected stream is exactly the block headers.
TEST(LzhBlockCoder, BlocksAreSentAtTheBufferRule) {
    struct Case {
        std::uint16_t c;
        std::uint32_t items;
        std::vector<std::uint32_t> blocks;  // items per block
    };
    // Literals fill 9 bytes per group of 8, matches 25: 1818 and 655 groups reach 16360.
    const Case cases[] = {
        {'A', 14544, {14544}},
        {'A', 14545, {14544, 1}},
        {'A', 2 * 14544 + 3, {14544, 14544, 3}},
        {256, 5240, {5240}},
        {256, 5241, {5240, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        std::vector<std::uint8_t> out(64, 0xEE);
        lzh::BlockCoder coder;
        coder.Start(out, 1000);
        for (std::uint32_t i = 0; i < c.items; ++i) coder.Put(c.c, 0);
        coder.Finish();
        ASSERT_FALSE(coder.GaveUp());
        Bits expected;
        for (std::uint32_t n : c.blocks) {
            expected.Put(16, n);
            expected.Put(5, 0), expected.Put(5, 0);       // T: none
            expected.Put(9, 0), expected.Put(9, c.c);     // C: the one symbol
            expected.Put(4, 0), expected.Put(4, 0);       // P: class 0 or none
        }
        const Bytes packed = expected.Packed();
        ASSERT_EQ(coder.BytesWritten(), packed.size());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + packed.size()), packed);

        // The decoder agrees on the item counts: the literal streams expand to their bytes.
        if (c.c < 256) {
            std::vector<std::uint8_t> stream(8 + packed.size() + 1, 0);
            qm::StoreLe32(stream.data(), static_cast<std::uint32_t>(stream.size()));
            qm::StoreLe32(stream.data() + 4, c.items);
            std::copy(packed.begin(), packed.end(), stream.begin() + 8);
            Bytes back(c.items);
            ASSERT_EQ(lzh::LzhDecompress(back, stream), c.items);
            EXPECT_EQ(back, Bytes(c.items, 'A'));
        }
    }
}

TEST(LzhBlockCoder, CraftedTablesDecode) {
    for (const auto& c : lzh_corpus::LiteralBlockCases()) {
        SCOPED_TRACE(c.name);
        const Bytes stream = lzh_corpus::LiteralStream(c.data);
        ASSERT_FALSE(stream.empty());
        Bytes back(c.data.size());
        EXPECT_EQ(lzh::LzhDecompress(back, stream), c.data.size());
        EXPECT_EQ(back, c.data);
    }
}

// ---- Huffman trees ----

TEST(LzhHuffman, TreesFollowTheTieBreaksAndTheLengthLimit) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> freq;
        std::vector<std::uint8_t> lengths;
    };
    std::vector<std::uint16_t> fib{1, 1};
    while (fib.size() < 19) fib.push_back(static_cast<std::uint16_t>(fib[fib.size() - 1] + fib[fib.size() - 2]));
    const Case cases[] = {
        // Worked by hand: equal frequencies keep the left heap child, so symbol 1 leaves the
        // heap first, then 3, then 2; the first to leave get the longest codes.
        {"ties", {3, 1, 1, 1}, {1, 3, 2, 3}},
        {"unused symbols", {0, 5, 0, 5, 0}, {0, 1, 0, 1, 0}},
        // Fibonacci frequencies build a chain 18 levels deep; the count rule brings it to 16.
        {"deep", fib, {16, 16, 16, 16, 15, 15, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.freq.size());
        std::vector<std::uint16_t> freq(c.freq);
        freq.resize(2 * n - 1);
        std::vector<std::uint8_t> len(n, 99);
        std::vector<std::uint16_t> code(n);
        const int root = lzh::LzhMakeTree(n, freq, len, code);
        EXPECT_GE(root, n);
        EXPECT_EQ(len, c.lengths);
        EXPECT_EQ(lzh::CodeSpaceUsed(len), lzh::kCodeSpace);
        std::vector<std::uint16_t> canonical(n);
        lzh::AssignCanonicalCodes(len, canonical);
        EXPECT_EQ(code, canonical);
    }
    // The tie case's codes, written out: 0, 110, 10, 111.
    std::vector<std::uint16_t> freq{3, 1, 1, 1, 0, 0, 0};
    std::vector<std::uint8_t> len(4);
    std::vector<std::uint16_t> code(4);
    lzh::LzhMakeTree(4, freq, len, code);
    EXPECT_EQ(code, (std::vector<std::uint16_t>{0, 6, 2, 7}));
}

TEST(LzhHuffman, OneOrNoSymbolGivesNoTree) {
    std::vector<std::uint16_t> freq{0, 0, 9, 0, 0, 0, 0};
    std::vector<std::uint8_t> len(4, 5);
    std::vector<std::uint16_t> code(4, 5);
    EXPECT_EQ(lzh::LzhMakeTree(4, freq, len, code), 2);
    EXPECT_EQ(len, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    freq[2] = 0;
    EXPECT_EQ(lzh::LzhMakeTree(4, freq, len, code), 0);
}

// ---- parse ----

TEST(LzhParse, LazyMatching) {
    struct Case {
        const char* name;
        Bytes in;
        std::vector<Item> items;
    };
    auto lits = [](const std::string& s) {
        std::vector<Item> v;
        for (unsigned char ch : s) v.push_back({ch, 0});
        return v;
    };
    auto cat = [](std::vector<Item> a, const std::vector<Item>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"equal bytes", Bytes(256, 'A'), {{'A', 0}, {255 + 253, 0}}},
        // A 3-byte match is taken when the next position finds no longer one...
        {"three", Of("abcZabcY"), cat(lits("abcZ"), {{256, 3}, {'Y', 0}})},
        // ...and put off when it does: "a" goes out as a literal, then "bcde" as a match.
        {"deferred", Of("abcZbcdeZabcde"), cat(lits("abcZbcdeZa"), {{257, 5}})},
        // ...but not for one of the same length: "abcd" at 10 is taken although "bcde" at 11
        // is as long ("bcd" at 5 is a match of its own, 4 back).
        {"equal next", Of("abcdXbcdeYabcde"),
         cat(cat(cat(lits("abcdX"), {{256, 3}}), lits("eY")), {{257, 9}, {'e', 0}})},
        // The zeros past the input's end match too; the match is cut at the end.
        {"clamped", Bytes{'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{'a', 0}, {'b', 0}, {0, 0}, {9 + 253, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto items = Parse(c.in);
        EXPECT_EQ(items, c.items);
        EXPECT_TRUE(Replays(items, c.in));
    }
}

// Inputs that drive the tree through slides, long matches, leaf replacement and node removal;
// every item must copy the right bytes from within the window.
TEST(LzhParse, ItemsRebuildTheInput) {
    using namespace lzh_corpus;
    std::vector<std::pair<std::string, Bytes>> inputs;
    for (auto& c : StreamCorpus()) inputs.emplace_back(c.name, std::move(c.data));
    for (std::size_t period : {3u, 255u, 256u, 257u, 4095u, 8190u, 8191u, 8192u, 8193u, 9000u}) {
        const Bytes unit = Random(period, period);
        Bytes in;
        while (in.size() < 70000) in.insert(in.end(), unit.begin(), unit.end());
        // A few changed bytes break the long matches at odd places.
        for (std::size_t i = 1000; i < in.size(); i += 7919) in[i] ^= 0x5A;
        inputs.emplace_back("period " + std::to_string(period), std::move(in));
    }
    Rng rng(9);
    Bytes runs;
    while (runs.size() < 60000) runs.insert(runs.end(), 1 + rng.Below(600), static_cast<std::uint8_t>(rng.Below(3)));
    inputs.emplace_back("runs", std::move(runs));
    inputs.emplace_back("small alphabet", [] {
        Rng r(11);
        Bytes b(80000);
        for (auto& x : b) x = static_cast<std::uint8_t>('a' + r.Below(2));
        return b;
    }());
    for (const auto& [name, in] : inputs) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Replays(Parse(in), in));
    }
}

// ---- whole streams ----

TEST(LzhCompress, EmptyInputIsNineBytes) {
    std::vector<std::uint8_t> out(32, 0xEE);
    ASSERT_EQ(lzh::LzhCompress(std::span(out).first(9), {}), 9u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 9), (Bytes{9, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(out[9], 0xEE);
}

TEST(LzhCompress, GivesUpWithinItsDestination) {
    struct Case {
        const char* name;
        Bytes in;
        std::size_t destination;
    };
    const Case cases[] = {
        {"random", lzh_corpus::Random(20000), 20009},
        // A stream that would fit the input but not the destination: limit 10.
        {"small destination", lzh_corpus::Text(5000), 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> out(c.destination + 64, 0xEE);
        const std::uint32_t total = lzh::LzhCompress(std::span(out).first(c.destination), c.in);
        EXPECT_EQ(total, c.in.size() + 9);
        EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(c.destination), out.end(),
                                [](std::uint8_t b) { return b == 0xEE; }));
    }
    // No room for even the header: nothing is written.
    std::array<std::uint8_t, 8> tiny;
    tiny.fill(0xEE);
    EXPECT_EQ(lzh::LzhCompress(tiny, Bytes(100, 0)), 109u);
    EXPECT_TRUE(std::all_of(tiny.begin(), tiny.end(), [](std::uint8_t b) { return b == 0xEE; }));
}

TEST(LzhCompress, RoundTripsThroughTheDecoder) {
    for (const auto& c : lzh_corpus::StreamCorpus()) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> stream(c.data.size() + 9);
        const std::uint32_t total = lzh::LzhCompress(stream, c.data);
        if (c.gives_up) {
            EXPECT_EQ(total, c.data.size() + 9);
            continue;
        }
        ASSERT_LE(total, c.data.size() + 8);
        EXPECT_EQ(stream[0] | stream[1] << 8 | stream[2] << 16 | stream[3] << 24, static_cast<int>(total));
        EXPECT_EQ(stream[total - 1], 0);
        Bytes back(c.data.size());
        lzh::DecodeReport report;
        EXPECT_EQ(lzh::LzhDecompress(back, std::span(stream).first(total), report), c.data.size());
        EXPECT_TRUE(back == c.data);
        EXPECT_FALSE(report.Damaged()) << lzh::LzhDamageText(report);
    }
}

// The exact bytes decide the ROM space a module takes, and a decodable stream can still be the
// wrong one (an untrimmed length count, a zero-run field left at 0, another tie-break). These
// sizes and FNV-1a hashes come from a separately written model of the encoder,
// tests/support/lzh_encoder_model.py: tests/support/regen_stream_hashes.py prints these rows from
// it, and with --check compares them (a CTest runs the check). Between them the inputs send
// T tables with the zero-run field at 2 and at 3, T and P lengths of 7 or more, C zero runs of
// every form and, for the mixed input, two blocks.
TEST(LzhCompress, StreamsAreExact) {
    struct Case {
        const char* name;
        Bytes in;
        std::uint32_t total;
        std::uint64_t fnv;
    };
    const Case cases[] = {
        {"text", lzh_corpus::Text(3000), 980, 0x4b59bfe4a4ad9009ull},
        {"binary", lzh_corpus::Binary(3000), 2053, 0x2c5c184e47e806d6ull},
        {"mixed", lzh_corpus::Mixed(40000), 15679, 0xd775f24f0d2c6ba3ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> out(c.in.size() + 9);
        ASSERT_EQ(lzh::LzhCompress(out, c.in), c.total);
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (std::uint32_t i = 0; i < c.total; ++i) h = (h ^ out[i]) * 0x100000001b3ull;
        EXPECT_EQ(h, c.fnv);
    }
}

// Bytes past the input's end must not carry over from an earlier call: the tail "abcd" of this
// input can continue like any of the earlier "abcd", and a stale byte would pick one.
TEST(LzhCompress, SameInputSameBytes) {
    Bytes input = lzh_corpus::Text(3000);
    for (const char* s : {"abcd1....", "abcd2....", "abcd3....", "abcd"}) input.insert(input.end(), s, s + std::strlen(s));
    auto compress = [](const Bytes& in) {
        std::vector<std::uint8_t> out(in.size() + 9);
        out.resize(lzh::LzhCompress(out, in));
        return out;
    };
    const auto first = compress(input);
    const auto first_items = Parse(input);
    ASSERT_LT(first.size(), input.size());
    for (char next : {'1', '2', '3'}) {
        Bytes longer = input;
        longer.insert(longer.end(), 300, static_cast<std::uint8_t>(next));
        compress(longer);
        EXPECT_EQ(compress(input), first) << "after an input that continues with " << next;
        compress(longer);
        EXPECT_EQ(Parse(input), first_items) << "after an input that continues with " << next;
    }
    EXPECT_TRUE(Replays(first_items, input));
}

}  // namespace

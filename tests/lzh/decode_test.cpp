#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lzh/lzh.h"
#include "tests/lzh/lzh_corpus.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFixture(const std::string& name) {
    std::ifstream f(std::string(QUILMARK_TEST_DATA) + "/data/lzh/" + name, std::ios::binary);
    EXPECT_TRUE(f) << name;
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// MSB-first bit writer for hand-made streams.
class BitWriter {
public:
    void Put(std::uint32_t value, unsigned n) {
        for (unsigned i = n; i-- > 0;) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= static_cast<std::uint8_t>(0x80u >> (used_ % 8));
            ++used_;
        }
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    std::size_t used_ = 0;
};

// Header (total size = bits + 9, expanded size), the bit stream, the trailer.
Bytes Wrap(const Bytes& bits, std::uint32_t expanded) {
    const auto total = static_cast<std::uint32_t>(bits.size() + 9);
    Bytes s(total, 0);  // the last byte stays the zero trailer
    for (int i = 0; i < 4; ++i) {
        s[i] = static_cast<std::uint8_t>(total >> (8 * i));
        s[4 + i] = static_cast<std::uint8_t>(expanded >> (8 * i));
    }
    std::copy(bits.begin(), bits.end(), s.begin() + 8);
    return s;
}

Bytes Stream(std::uint32_t expanded, const std::function<void(BitWriter&)>& body) {
    BitWriter w;
    body(w);
    return Wrap(w.bytes(), expanded);
}

// Canonical codes, written independently of the library: sort by (length, symbol).
std::vector<std::uint32_t> Codes(const std::vector<int>& lengths) {
    std::vector<std::uint32_t> codes(lengths.size());
    std::uint32_t code = 0;
    for (int len = 1; len <= 16; ++len) {
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            if (lengths[s] == len) codes[s] = code++;
        }
        code <<= 1;
    }
    return codes;
}

// One item: a literal (length 0) or a match of `length` bytes at distance value `d`.
struct Item {
    std::uint8_t literal;
    int length;
    std::uint32_t d;
};
Item Lit(std::uint8_t b) { return {b, 0, 0}; }
Item Match(int length, std::uint32_t d) { return {0, length, d}; }
// Not an item: the block ends here and the next one begins (new tables, a new count).
Item BlockEnd() { return {0, -1, 0}; }

// Complete codes for every symbol of a block: C, P and the T lengths that send the C lengths
// (all below 7, a zero run after the first three).
struct CodeSet {
    std::vector<int> c_len, p_len, t_len;
};

// C symbols 0 and 1 take 8 bits, all other C symbols 9; P classes 0 and 1 take 3 bits, the
// others 4.
CodeSet LongCodes() {
    CodeSet set{std::vector<int>(510, 9), std::vector<int>(14, 4), std::vector<int>(19, 0)};
    set.c_len[0] = set.c_len[1] = 8;
    set.p_len[0] = set.p_len[1] = 3;
    set.t_len[10] = set.t_len[11] = 1;  // T symbols 10 (C length 8) and 11 (C length 9)
    return set;
}

// Matches of 3 to 18 bytes take 5 bits (so that a match's C code, P code and extra bits lie in
// few bits), literals 0 to 17 take 9 bits, the other C symbols 10; P as in LongCodes.
CodeSet ShortMatchCodes() {
    CodeSet set{std::vector<int>(510, 10), std::vector<int>(14, 4), std::vector<int>(19, 0)};
    for (int c = 256; c < 272; ++c) set.c_len[c] = 5;
    for (int c = 0; c < 18; ++c) set.c_len[c] = 9;
    set.p_len[0] = set.p_len[1] = 3;
    set.t_len[7] = 1;  // C length 5
    set.t_len[11] = set.t_len[12] = 2;
    return set;
}

void PutBlock(BitWriter& w, const std::vector<Item>& items, const CodeSet& set = LongCodes()) {
    const auto& c_len = set.c_len;
    const auto& p_len = set.p_len;
    const auto c_code = Codes(c_len), p_code = Codes(p_len), t_code = Codes(set.t_len);

    w.Put(static_cast<std::uint32_t>(items.size()), 16);
    // T lengths: symbols 3..5 are zero without being sent (the zero run after the first three).
    int t_count = 19;
    while (t_count > 0 && set.t_len[static_cast<std::size_t>(t_count - 1)] == 0) --t_count;
    w.Put(static_cast<std::uint32_t>(t_count), 5);
    for (int i = 0; i < t_count; ++i) {
        if (i == 3) {
            w.Put(3, 2);
            i = 5;
            continue;
        }
        w.Put(static_cast<std::uint32_t>(set.t_len[static_cast<std::size_t>(i)]), 3);
    }
    // C lengths as T symbols (length + 2).
    w.Put(510, 9);
    for (int len : c_len) {
        const auto t = static_cast<std::size_t>(len + 2);
        w.Put(t_code[t], static_cast<unsigned>(set.t_len[t]));
    }
    // P lengths.
    w.Put(14, 4);
    for (int len : p_len) w.Put(static_cast<std::uint32_t>(len), 3);

    for (const Item& it : items) {
        if (it.length == 0) {
            w.Put(c_code[it.literal], static_cast<unsigned>(c_len[it.literal]));
            continue;
        }
        const int c = it.length + 253;
        w.Put(c_code[static_cast<std::size_t>(c)], static_cast<unsigned>(c_len[static_cast<std::size_t>(c)]));
        int p = 0;
        while ((it.d >> p) != 0) ++p;  // class: number of significant bits
        w.Put(p_code[static_cast<std::size_t>(p)], static_cast<unsigned>(p_len[static_cast<std::size_t>(p)]));
        if (p > 1) w.Put(it.d - (1u << (p - 1)), static_cast<unsigned>(p - 1));
    }
}

// Plain LZ77 expansion of items; bytes before the first output read as zero.
Bytes Expand(const std::vector<Item>& items) {
    Bytes out;
    for (const Item& it : items) {
        if (it.length < 0) continue;
        if (it.length == 0) {
            out.push_back(it.literal);
            continue;
        }
        for (int i = 0; i < it.length; ++i) {
            const std::size_t back = it.d + 1;
            out.push_back(out.size() >= back ? out[out.size() - back] : 0);
        }
    }
    return out;
}

constexpr std::uint8_t kGuard = 0xA5;
constexpr std::size_t kGuardSize = 64;

bool Untouched(const Bytes& buf, std::size_t from) {
    return std::all_of(buf.begin() + static_cast<std::ptrdiff_t>(from), buf.end(),
                       [](std::uint8_t b) { return b == kGuard; });
}

// The signs of damage a report shows, as letters: E input exhausted, T bad code table,
// D distance before the start.
std::string Signs(const lzh::DecodeReport& r) {
    std::string s;
    if (r.input_exhausted) s += 'E';
    if (r.bad_code_table) s += 'T';
    if (r.distance_before_start) s += 'D';
    return s;
}

std::uint32_t ExpandedField(const Bytes& s) {
    return s.size() < 8 ? 0 : static_cast<std::uint32_t>(s[4] | s[5] << 8 | s[6] << 16 | s[7] << 24);
}

// The expansion in pieces: their bytes joined, the sizes of the pieces, the value, the signs.
struct Pieces {
    Bytes bytes;
    std::vector<std::size_t> sizes;
    std::uint32_t returned = 0;
    std::string signs;
};
Pieces DecodeInPieces(const Bytes& stream) {
    Pieces p;
    lzh::DecodeReport report;
    report.bad_code_table = true;  // a report is reset by the call
    p.returned = lzh::LzhDecompressInPieces(stream, report, [&](std::span<const std::uint8_t> piece) {
        p.bytes.insert(p.bytes.end(), piece.begin(), piece.end());
        p.sizes.push_back(piece.size());
        return true;
    });
    p.signs = Signs(report);
    return p;
}

// Decodes into the first `room` bytes of a guarded buffer; fails when a byte past them changed.
// The call with a report must give the bytes and the value of the call without one, and with
// room for the expanded size, the expansion in pieces gives them too, with the same report.
Bytes Decode(const Bytes& stream, std::size_t room, std::uint32_t* returned = nullptr,
             std::string* signs = nullptr) {
    Bytes buf(room + kGuardSize, kGuard);
    const std::uint32_t r = lzh::LzhDecompress(std::span(buf).first(room), stream);
    if (returned) *returned = r;
    EXPECT_TRUE(Untouched(buf, room)) << "wrote past the destination";
    Bytes again(room + kGuardSize, kGuard);
    lzh::DecodeReport report;
    report.bad_code_table = true;  // a report is reset by the call
    EXPECT_EQ(lzh::LzhDecompress(std::span(again).first(room), stream, report), r);
    EXPECT_TRUE(again == buf) << "the report changed the output";
    EXPECT_EQ(report.Damaged(), *lzh::LzhDamageText(report) != '\0');
    if (signs) *signs = Signs(report);
    buf.resize(room);
    if (room == ExpandedField(stream)) {
        const Pieces pieces = DecodeInPieces(stream);
        EXPECT_TRUE(pieces.bytes == buf) << "the pieces differ from the whole";
        EXPECT_EQ(pieces.returned, r);
        EXPECT_EQ(pieces.signs, Signs(report));
    }
    return buf;
}

// --- Streams written by jlha ---------------------------------------------------------------

class JlhaStream : public ::testing::TestWithParam<const char*> {};

TEST_P(JlhaStream, DecodesToTheOriginal) {
    const Bytes stream = ReadFixture(std::string(GetParam()) + ".lzs");
    const Bytes original = ReadFixture(std::string(GetParam()) + ".bin");
    ASSERT_FALSE(original.empty());
    std::uint32_t r = 0;
    std::string signs;
    Bytes out = Decode(stream, original.size() + 100, &r, &signs);
    EXPECT_EQ(r, original.size());
    EXPECT_EQ(signs, "");
    EXPECT_TRUE(Untouched(out, original.size())) << "wrote past the expanded size";
    out.resize(original.size());
    EXPECT_TRUE(out == original);
    // A destination shorter than the expanded size gets the first bytes, and no more.
    const std::size_t part = original.size() / 3 + 1;
    EXPECT_TRUE(Decode(stream, part, &r, &signs) == Bytes(original.begin(), original.begin() + part));
    EXPECT_EQ(r, original.size());
    EXPECT_EQ(signs, "");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JlhaStream,
                         ::testing::Values("text", "binary", "zeros", "single", "long", "repeat"));

// --- Edge cases of the format --------------------------------------------------------------

TEST(LzhDecode, EmptyStreamWritesNothing) {
    const Bytes stream{9, 0, 0, 0, 0, 0, 0, 0, 0};
    std::uint32_t r = 1;
    std::string signs;
    Decode(stream, 0, &r, &signs);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(signs, "");
}

// Single-value tables take no bits per symbol: a second block right behind the first one
// decodes only if none were consumed.
TEST(LzhDecode, SingleValueTablesConsumeNoBits) {
    auto single_block = [](BitWriter& w, std::uint32_t n, std::uint32_t symbol) {
        w.Put(n, 16);
        w.Put(0, 5), w.Put(0, 5);       // T: single value 0
        w.Put(0, 9), w.Put(symbol, 9);  // C: single value
        w.Put(0, 4), w.Put(0, 4);       // P: single value 0
    };
    const Bytes s = Stream(6, [&](BitWriter& w) {
        single_block(w, 5, 'A');
        single_block(w, 1, 'B');
    });
    std::string signs;
    EXPECT_EQ(Decode(s, 6, nullptr, &signs), (Bytes{'A', 'A', 'A', 'A', 'A', 'B'}));
    EXPECT_EQ(signs, "");

    // A single-value C table of a match symbol with a single-value P table: 256 repeats of 0x00
    // from the zero window, then the literal of the next block.
    const Bytes m = Stream(257, [&](BitWriter& w) {
        single_block(w, 1, 509);
        single_block(w, 1, 'z');
    });
    Bytes want(256, 0);
    want.push_back('z');
    EXPECT_EQ(Decode(m, 257), want);

    // A single-value T table: every C length is T symbol 5 - 2 = 3 without a bit sent, so
    // C symbols 0..7 get the 3-bit codes 000..111.
    const Bytes t = Stream(4, [](BitWriter& w) {
        w.Put(4, 16);
        w.Put(0, 5), w.Put(5, 5);
        w.Put(8, 9);
        w.Put(0, 4), w.Put(0, 4);
        for (std::uint32_t sym : {7u, 0u, 5u, 2u}) w.Put(sym, 3);
    });
    EXPECT_EQ(Decode(t, 4), (Bytes{7, 0, 5, 2}));
}

struct ItemCase {
    const char* name;
    std::function<std::vector<Item>()> items;
};

class LzhItems : public ::testing::TestWithParam<ItemCase> {};

TEST_P(LzhItems, MatchesPlainExpansion) {
    const auto items = GetParam().items();
    const Bytes want = Expand(items);
    // The blocks take the two code sets in turn, the short matches' first.
    const Bytes s = Stream(static_cast<std::uint32_t>(want.size()), [&](BitWriter& w) {
        std::vector<Item> block;
        bool short_matches = true;
        for (const Item& it : items) {
            if (it.length >= 0) {
                block.push_back(it);
                continue;
            }
            PutBlock(w, block, short_matches ? ShortMatchCodes() : LongCodes());
            short_matches = !short_matches;
            block.clear();
        }
        PutBlock(w, block, short_matches ? ShortMatchCodes() : LongCodes());
    });
    std::uint32_t r = 0;
    std::string signs;
    Bytes got = Decode(s, want.size() + 7, &r, &signs);
    EXPECT_EQ(r, want.size());
    // Only a match reaching before the first byte is a sign of damage here.
    std::size_t at = 0;
    bool before_start = false;
    for (const Item& it : items) {
        if (it.length < 0) continue;
        before_start = before_start || (it.length > 0 && it.d + 1 > at);
        at += it.length > 0 ? static_cast<std::size_t>(it.length) : 1;
    }
    EXPECT_EQ(signs, before_start ? "D" : "");
    EXPECT_TRUE(Untouched(got, want.size())) << "wrote past the expanded size";
    got.resize(want.size());
    EXPECT_TRUE(got == want);
}

std::vector<Item> Literals(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Item> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(Lit(static_cast<std::uint8_t>(rng())));
    return v;
}

const ItemCase kItemCases[] = {
    // Distance value 0 repeats the last byte; length 256 is C symbol 509.
    {"D0Length256", [] { return std::vector<Item>{Lit('x'), Match(256, 0), Lit('y'), Match(3, 0)}; }},
    // Matches running through the 8192-byte chunk boundary, one copying from its own output,
    // one reading the far end of the previous chunk through the window's wrap-around.
    {"AcrossChunkBoundary",
     [] {
         auto v = Literals(8190, 1);
         v.push_back(Match(10, 8000));
         v.push_back(Match(256, 1));
         v.push_back(Match(200, 8191));
         v.push_back(Lit(0x42));
         return v;
     }},
    // Ends exactly after two full chunks, the last match finishing on the last byte.
    {"MultipleOf8192",
     [] {
         auto v = Literals(100, 2);
         for (int i = 0; i < 63; ++i) v.push_back(Match(256, 99));
         v.push_back(Match(16384 - 100 - 63 * 256, 4000));
         return v;
     }},
    // Distances that reach before the first byte copy zeros.
    {"DistanceBeforeFirstByte", [] { return std::vector<Item>{Match(20, 8191), Lit(1), Match(5, 300)}; }},
};

INSTANTIATE_TEST_SUITE_P(Items, LzhItems, ::testing::ValuesIn(kItemCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Every match distance from 1 to 17 with lengths above 16 and a few up to 16: a copy that
// overlaps its own output (distance below the length) must repeat the bytes it has just
// written, one that does not may move whole runs; both at the start of a block, inside it and
// as its last item, and all of it again more than a window (8192 bytes) on, far from the end.
std::vector<ItemCase> DistanceCases() {
    static const char* const kNames[] = {"Distance1",  "Distance2",  "Distance3",  "Distance4",  "Distance5",
                                         "Distance6",  "Distance7",  "Distance8",  "Distance9",  "Distance10",
                                         "Distance11", "Distance12", "Distance13", "Distance14", "Distance15",
                                         "Distance16", "Distance17"};
    std::vector<ItemCase> cases;
    for (std::uint32_t distance = 1; distance <= 17; ++distance) {
        cases.push_back({kNames[distance - 1], [distance] {
                             const std::uint32_t d = distance - 1;
                             auto v = Literals(distance, distance);
                             const auto matches = [&] {
                                 for (const Item& it : {Match(17, d), Lit(0x11), Match(40, d), Match(256, d),
                                                        Lit(0x22), Match(33, d), BlockEnd(), Match(18, d),
                                                        Lit(0x33), Match(255, d), Lit(0x44), Lit(0x55),
                                                        Match(19, d), Match(3, d), Lit(0x66), Match(16, d),
                                                        Match(15, d), Lit(0x77)})
                                     v.push_back(it);
                             };
                             matches();
                             for (const Item& it : Literals(9000, distance + 100)) v.push_back(it);
                             matches();
                             // (The last few hundred bytes are expanded with the end in sight.)
                             for (const Item& it : Literals(300, distance + 200)) v.push_back(it);
                             return v;
                         }});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Distances, LzhItems, ::testing::ValuesIn(DistanceCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// Outputs of several pieces: the pieces join to the whole expansion, each at most kPieceSize
// plus the 255 bytes an item may run past it, and one the sink refuses is the last it is given.
TEST(LzhDecode, PiecesJoinToTheWhole) {
    // Long runs make matches across piece ends; a damaged copy must report as the whole does.
    constexpr std::size_t piece = lzh::kPieceSize;
    Bytes in = lzh_corpus::Text(4 * piece + 38000, 9);
    for (std::size_t i = piece - 1000; i < 2 * piece + 10000; ++i) in[i] = static_cast<std::uint8_t>(i % 3 == 0);
    Bytes s(in.size() + 9);
    s.resize(lzh::LzhCompress(s, in));
    ASSERT_LT(s.size(), in.size());
    Bytes cut(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(s.size() / 2));
    for (const Bytes& stream : {s, cut}) {
        const Bytes whole = Decode(stream, in.size());
        const Pieces pieces = DecodeInPieces(stream);
        ASSERT_GT(pieces.sizes.size(), 4u);
        for (std::size_t size : pieces.sizes) EXPECT_LE(size, piece + 255u);
        EXPECT_TRUE(pieces.bytes == whole);
    }
    EXPECT_TRUE(Decode(s, in.size()) == in);
    int calls = 0;
    lzh::DecodeReport report;
    EXPECT_EQ(lzh::LzhDecompressInPieces(s, report, [&](std::span<const std::uint8_t>) {
                  return ++calls < 2;
              }),
              in.size());
    EXPECT_EQ(calls, 2);
}

// Input missing at the end reads as zero bits: cutting the stream short, or claiming more
// bytes than the buffer holds, decodes like the same stream with zeros in place of the cut part.
TEST(LzhDecode, ShortfallReadsAsZeroBits) {
    const Bytes full = ReadFixture("long.lzs");
    const std::uint32_t expanded = ExpandedField(full);
    for (std::size_t cut : {std::size_t{9}, std::size_t{20}, std::size_t{100}, full.size() / 2,
                            full.size() - 2, full.size() - 1}) {
        const Bytes truncated(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        Bytes zeroed = full;
        std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(cut), zeroed.end(), 0);
        std::uint32_t r = 0;
        std::string signs;
        EXPECT_TRUE(Decode(truncated, expanded, &r, &signs) == Decode(zeroed, expanded)) << "cut " << cut;
        EXPECT_EQ(r, expanded);
        // Cutting off only the trailer loses no bits of the stream; any other cut does.
        EXPECT_EQ(signs.find('E') != std::string::npos, cut < full.size() - 1) << "cut " << cut;
    }
    // The trailer byte is only zero bits: leaving it out of the total changes nothing.
    ASSERT_NE(full[0], 0);
    Bytes no_trailer = full;
    no_trailer[0] = static_cast<std::uint8_t>(no_trailer[0] - 1);  // total size - 1 (no borrow)
    std::string signs;
    EXPECT_TRUE(Decode(no_trailer, expanded, nullptr, &signs) == ReadFixture("long.bin"));
    EXPECT_EQ(signs, "");
}

// --- Corrupt streams ------------------------------------------------------------------------

struct CorruptCase {
    const char* name;
    std::function<Bytes()> stream;
    std::size_t room;   // destination size
    const char* signs;  // what the report shows (see Signs)
};

// A T or P length of 7 + extra, sent as 111, extra one bits and a zero bit.
void PutLongLength(BitWriter& w, int extra) {
    w.Put(7, 3);
    for (int i = 0; i < extra; ++i) w.Put(1, 1);
    w.Put(0, 1);
}

const CorruptCase kCorruptCases[] = {
    {"TotalSizeZero", [] { Bytes s = ReadFixture("text.lzs"); s[0] = s[1] = s[2] = s[3] = 0; return s; }, 3000, "E"},
    {"TotalSizeFive", [] { Bytes s = ReadFixture("text.lzs"); s[0] = 5; s[1] = s[2] = s[3] = 0; return s; }, 3000, "E"},
    {"TotalSizeEight", [] { Bytes s = ReadFixture("text.lzs"); s[0] = 8; s[1] = s[2] = s[3] = 0; return s; }, 3000, "E"},
    // A total size beyond the buffer is no sign while every bit the decoding needs is there.
    {"TotalSizeBeyondBuffer", [] { Bytes s = ReadFixture("text.lzs"); s[3] = 0x7F; return s; }, 3000, ""},
    {"HeaderOnly", [] { return Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0, 0, 0}; }, 16, "E"},
    {"ShorterThanHeader", [] { return Bytes{0x20, 0, 0, 0, 0x10}; }, 16, "E"},
    {"ExpandedBeyondDestination", [] { return ReadFixture("long.lzs"); }, 10000, ""},
    {"HugeExpandedSize", [] { Bytes s = ReadFixture("text.lzs"); s[7] = 0xFF; return s; }, 5000, "E"},
    {"BlockCountZero",
     [] { return Stream(70000, [](BitWriter& w) { w.Put(0, 16); w.Put(0, 5), w.Put(0, 5); w.Put(0, 9), w.Put('q', 9); w.Put(0, 4), w.Put(0, 4); }); },
     70000, "E"},
    {"TLengthAbove16",
     [] {
         return Stream(500, [](BitWriter& w) {
             w.Put(100, 16);
             w.Put(19, 5);
             for (int i = 0; i < 19; ++i) {
                 PutLongLength(w, 100 - i);  // 107 .. 89: more bits than any buffer holds
                 if (i == 2) w.Put(0, 2);
             }
             w.Put(510, 9);
         });
     },
     500, "ET"},
    {"PLengthAbove16",
     [] {
         return Stream(500, [](BitWriter& w) {
             w.Put(100, 16);
             w.Put(0, 5), w.Put(0, 5);
             w.Put(0, 9), w.Put(300, 9);  // every symbol a match
             w.Put(14, 4);
             for (int i = 0; i < 14; ++i) PutLongLength(w, i % 2 ? 300 : 1);
         });
     },
     500, "ETD"},
    {"CountsBeyondAlphabets",
     [] {
         return Stream(800, [](BitWriter& w) {
             w.Put(400, 16);
             w.Put(31, 5);  // T: 31 lengths for 19 symbols
             for (int i = 0; i < 31; ++i) {
                 w.Put(5, 3);
                 if (i == 2) w.Put(3, 2);
             }
             w.Put(511, 9);  // C: 511 lengths for 510 symbols
             for (int i = 0; i < 600; ++i) w.Put(i * 7u, 5);
             w.Put(15, 4);  // P: 15 lengths for 14 symbols
             for (int i = 0; i < 15; ++i) w.Put(4, 3);
         });
     },
     800, "T"},
    {"SingleValuesBeyondAlphabets",
     [] {
         return Stream(300, [](BitWriter& w) {
             w.Put(300, 16);
             w.Put(0, 5), w.Put(31, 5);
             w.Put(0, 9), w.Put(511, 9);
             w.Put(0, 4), w.Put(15, 4);
         });
     },
     300, "T"},
    {"ZeroRunPastAlphabet",
     [] {
         return Stream(600, [](BitWriter& w) {
             w.Put(300, 16);
             // T symbols 2 (long zero run) and 11 (C length 9), one bit each.
             w.Put(12, 5);
             w.Put(0, 3), w.Put(0, 3), w.Put(1, 3);
             w.Put(3, 2);
             for (int i = 6; i < 11; ++i) w.Put(0, 3);
             w.Put(1, 3);
             w.Put(510, 9);
             for (int i = 0; i < 500; ++i) w.Put(1, 1);  // C lengths 9
             w.Put(0, 1), w.Put(511, 9);                  // 531 zeros from symbol 500
             w.Put(0, 4), w.Put(0, 4);
             for (int i = 0; i < 300; ++i) w.Put(static_cast<std::uint32_t>(i) * 37u, 16);
         });
     },
     600, "T"},
    {"OverFullCodeSpace",
     [] {
         return Stream(4000, [](BitWriter& w) {
             w.Put(2000, 16);
             w.Put(19, 5);  // T: 19 codes of length 1
             for (int i = 0; i < 19; ++i) {
                 w.Put(1, 3);
                 if (i == 2) w.Put(0, 2);
             }
             w.Put(510, 9);
             for (int i = 0; i < 510; ++i) w.Put(i & 1u, 1);
             w.Put(14, 4);  // P: 14 codes of length 2
             for (int i = 0; i < 14; ++i) w.Put(2, 3);
             for (int i = 0; i < 2000; ++i) w.Put(static_cast<std::uint32_t>(i) * 2654435761u, 16);
         });
     },
     4000, "T"},
    {"AllOneBits", [] { Bytes s = Wrap(Bytes(3000, 0xFF), 20000); return s; }, 20000, "ET"},
};

class LzhCorrupt : public ::testing::TestWithParam<CorruptCase> {};

// Corrupt input returns the expanded-size field, writes only the destination, reads only the
// source (the vectors are sized exactly, so the sanitizer sees any overrun) and does not depend
// on what an earlier call left in the decoder.
TEST_P(LzhCorrupt, StaysInBounds) {
    const Bytes s = GetParam().stream();
    std::uint32_t r = 0;
    std::string signs;
    const Bytes first = Decode(s, GetParam().room, &r, &signs);
    EXPECT_EQ(r, ExpandedField(s));
    EXPECT_EQ(signs, GetParam().signs);
    Decode(ReadFixture("binary.lzs"), 4096);
    EXPECT_TRUE(Decode(s, GetParam().room) == first);
}

INSTANTIATE_TEST_SUITE_P(Streams, LzhCorrupt, ::testing::ValuesIn(kCorruptCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(LzhCorrupt, RandomGarbage) {
    std::mt19937 rng(20240501);
    for (int round = 0; round < 300; ++round) {
        Bytes s(1 + rng() % 3000);
        for (auto& b : s) b = static_cast<std::uint8_t>(rng());
        if (s.size() >= 8 && round % 2 == 0) {
            // Plausible header half the time, so the bit stream itself gets decoded.
            const std::uint32_t total = static_cast<std::uint32_t>(s.size() + rng() % 16 - 8);
            const auto expanded = static_cast<std::uint32_t>(rng() % 40000);
            for (int i = 0; i < 4; ++i) {
                s[i] = static_cast<std::uint8_t>(total >> (8 * i));
                s[4 + i] = static_cast<std::uint8_t>(expanded >> (8 * i));
            }
        }
        const std::size_t room = std::min<std::size_t>(ExpandedField(s), 40000);
        std::uint32_t r = 0;
        Decode(s, room, &r);
        ASSERT_EQ(r, ExpandedField(s)) << "round " << round;
    }
}

}  // namespace

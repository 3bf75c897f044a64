// -lh5- decoder: expands an LZH stream (8-byte header, bit stream, trailing zero) straight into
// the destination, which serves as the window (every distance reaches at most 8192 bytes
// back, and bytes before the first one read as zeros), or piece by piece through a window of
// its own. All state is fixed-size storage of the decoder object, allocated once with it and
// reset on every call. Corrupt streams give wrong bytes of the declared length, never an
// access outside the source, the destination or the decoder's own tables.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>

#include "common/bytes.h"
#include "lzh/bit_reader.h"
#include "lzh/huffman_table.h"
#include "lzh/lzh.h"
#include "lzh/lzh_format.h"

namespace lzh {
namespace {

constexpr unsigned kCTableBits = 12;
constexpr unsigned kPTTableBits = 8;
constexpr unsigned kTreeSize = 2 * kNC - 1;  // 1019
constexpr unsigned kNPT = kNT;               // the T/P storage holds the larger alphabet
// A T or P length of 7 or more is sent in unary; past this it is only counted, never stored.
constexpr unsigned kLengthCap = 255;

}  // namespace

// The C table is looked up in fast entries (huffman_table.h): the length sits in the low six
// bits so that the drop is one shift by the entry itself (a 64-bit shift takes its count modulo
// 64), with nothing between the table load and the next peek. (Entries holding two literals
// were tried: on this method's short blocks the cost of building them and the unpredictable
// branch ate the gain.) A match's entry whose P code also lies in the table's bits is
// kMatchWithDistance, bits 0..5 the bits to drop (the C and P codes' and the extra bits, 32 at
// most), bits 6..15 the C symbol, bits 16..19 the P symbol p (its distance - 1 is
// (1 << p) >> 1 plus the p - 1 extra bits, none for p of 0 or 1), bits 20..27 the length - 1,
// and kMatchCopiedApart when the match may be longer than 16 bytes or nearer than 16 bytes
// behind (p below 5).
constexpr std::uint32_t kMatchWithDistance = 1u << 31;
constexpr unsigned kMatchPShift = 16;
constexpr std::uint32_t kMatchSymbolMask = 0x3FF;
constexpr unsigned kMatchLengthShift = 20;
constexpr std::uint32_t kMatchCopiedApart = 1u << 30;
// How far behind a literal's item takes the bytes it throws away: inside the window, and not a
// multiple of 4096 bytes behind the stores just made (a load at such a distance waits for them).
constexpr std::uint32_t kLiteralBack = 6144;
// (1 << p) >> 1 in the low half and the mask of p's extra bits in the high half, for each p.
constexpr std::array<std::uint32_t, 16> kDistanceBaseAndMask = [] {
    std::array<std::uint32_t, 16> t{};
    for (std::uint32_t p = 0; p < 16; ++p) {
        const std::uint32_t base = p < 14 ? (1u << p) >> 1 : 0;
        t[p] = base | (p < 2 ? 0 : base - 1) << 16;
    }
    return t;
}();
// A distance entry (the P table again): bits 0..5 the bits to drop (the P code's and its extra
// bits, 20 at most), bits 7..18 the mask of the extra bits (the last ones dropped), bits 19..31
// the distance - 1 they are added to (4096 at most); or kDistanceTree alone, a P code longer
// than the table's bits.
constexpr std::uint32_t kDistanceTree = 1u << 6;
constexpr unsigned kDistanceMaskShift = 7;
constexpr std::uint32_t kDistanceMask = 0xFFF;
constexpr unsigned kDistanceBaseShift = 19;

struct Decoder::State {
    std::array<std::uint8_t, kNC> c_len;
    std::array<std::uint8_t, kNPT> pt_len;
    std::array<std::uint16_t, 1u << kPTTableBits> pt_table;
    // The C table in fast entries, the P table as distance entries.
    std::array<std::uint32_t, 1u << kCTableBits> c_fast;
    std::array<std::uint32_t, 1u << kPTTableBits> p_fast;
    // One tree for both tables: C nodes are numbered from 510, T/P nodes from 19 or 14, and a
    // T/P tree never grows past 36, so the two never share a node.
    std::array<std::uint16_t, kTreeSize> left;
    std::array<std::uint16_t, kTreeSize> right;
};

namespace {

using DecoderState = Decoder::State;

// One call's walk through a stream, over the decoder object's storage.
class StreamDecoder {
public:
    StreamDecoder(DecoderState& state, std::span<const std::uint8_t> bits, DecodeReport& report)
        : st_(state), in_(bits), report_(report) {}

    bool Overrun() const { return in_.Overrun(); }

    // Expands items from out[pos] on while pos is below `stop`, writing below n (a match cut
    // at n ends there), and returns the position reached: `stop` or up to kMaxMatch - 1
    // beyond it, n at most. out[0] is the stream's first byte, or (out in pieces) at least
    // kWindowSize bytes lie before pos in out, which no distance reaches past. The bit reader
    // and the block's count are worked on in local copies: a byte store through `out` may
    // alias any member, so members would be stored and loaded again around every byte; the
    // copies go back only around a block header.
    std::size_t Decode(std::uint8_t* const out, std::size_t pos, const std::size_t stop,
                       const std::size_t n) {
        BitReader in = in_;
        std::uint32_t left = block_left_;
        // Below this a whole match and its 16-byte steps' overshoot fit before n.
        const std::size_t roomy = n > kFastRoom ? std::min(stop, n - kFastRoom) : 0;
        while (pos < stop) {
            if (left == 0) {
                in_ = in;
                ReadBlockHeader();
                in = in_;
                left = block_left_;
            }
            if (pos >= kWindowSize && pos < roomy && in.CanTakeHot()) {
                pos = DecodeFast(out, pos, roomy, in, left);
                continue;
            }
            in.Top();  // the bits of one item are held from here on
            const std::uint32_t e = st_.c_fast[in.Peek<kCTableBits>()];
            std::uint32_t c = e >> kFastSymbolShift;
            if (c < 256) {  // (a match entry's flag lies above the symbol field)
                out[pos++] = static_cast<std::uint8_t>(c);
                --left;
                in.DropHeld(e & kFastLengthMask);
                continue;
            }
            --left;
            std::uint32_t d;  // distance - 1
            c = ReadSymbol(e, in, &d);
            if (c < 256) {
                out[pos++] = static_cast<std::uint8_t>(c);
                continue;
            }
            const std::uint32_t len = c - (256 - kMinMatch);  // 3 .. 256
            if (d >= pos) {  // never with out in pieces: there d < kWindowSize <= pos
                pos = CopyBeforeStart(out, pos, len, d, n);
                continue;
            }
            pos = CopyMatch(out, pos, len, d, n);
        }
        in_ = in;
        block_left_ = left;
        return pos;
    }

private:
    // Room past a match's start that the fast loop needs: the longest match and the overshoot
    // of its 16-byte steps.
    static constexpr std::size_t kFastRoom = kMaxMatch + 16;

    // A match that reaches before the stream's first byte: bytes before it read as zeros.
    std::size_t CopyBeforeStart(std::uint8_t* out, std::size_t pos, std::uint32_t len,
                                std::uint32_t d, std::size_t n) {
        report_.distance_before_start = true;
        const std::size_t end = std::min<std::size_t>(pos + len, n);
        for (; pos < end; ++pos) out[pos] = pos > d ? out[pos - d - 1] : 0;
        return pos;
    }

    // The items of the current block from pos on while pos is below `roomy` (at most
    // n - kFastRoom, so that every match and its overshoot fit) and an 8-byte load of the bit
    // stream stays inside it, from a pos of kWindowSize or more (every distance reaches back
    // inside out): the same items as the careful loop in Decode, with one branch-free refill
    // per item, a match's distance mostly read with its C entry, and no branch between a
    // literal and a short match. The reader's moving parts, the count and the table's
    // address are kept in locals (see Decode), and the bounds are checked once per run of
    // items that cannot pass them.
    [[gnu::noinline]] std::size_t DecodeFast(std::uint8_t* const out, std::size_t pos,
                                             const std::size_t roomy, BitReader& reader,
                                             std::uint32_t& count) {
        BitReader::Hot in = reader.TakeHot();
        const std::uint8_t* const in_end = reader.HotEnd();
        std::uint32_t left = count;
        const std::uint32_t* const c_fast = st_.c_fast.data();
        while (left > 0 && pos < roomy && in.next < in_end) {
            // An item writes at most kMaxMatch bytes and reads at most 44 bits. A refill ends
            // with at most 63 bits held, so that the k-th item of the run loads its 8 bytes
            // from at most (44 (k - 1) + 63) / 8 < 6 (k - 1) + 8 bytes past the run's next:
            // inside the range while 6 (k - 1) is at most the slack below in_end (which lies
            // 15 bytes before the range's end).
            const std::size_t in_slack = static_cast<std::size_t>(in_end - in.next);
            const std::size_t by_input = 1 + in_slack / 6;
            const std::size_t by_output = (roomy - pos + kMaxMatch - 1) / kMaxMatch;
            const auto run = static_cast<std::uint32_t>(std::min<std::size_t>({left, by_input, by_output}));
            left -= run;
            in.Refill();
            for (std::uint32_t k = run; k > 0; --k) {
                // At least 12 bits are held here (56 after a refill, 44 at most read by an
                // item): the C entry is looked up before the refill, so that the table load
                // does not wait for the stream's. Then 56 bits are held: a C code, a P code
                // and 12 extra bits (44) fit.
                const std::uint32_t e = c_fast[in.Peek<kCTableBits>()];
                in.Refill();
                std::uint32_t d;  // distance - 1
                if (e - (256u << kFastSymbolShift) < kMatchWithDistance - (256u << kFastSymbolShift))
                    [[unlikely]] {
                    // A match whose distance needs its own lookup, or a code longer than the
                    // table's bits.
                    const std::uint32_t c = ReadSymbol(e, in, &d);
                    if (c < 256)
                        out[pos++] = static_cast<std::uint8_t>(c);
                    else
                        pos = CopyMatch(out, pos, c - (256 - kMinMatch), d, roomy + kFastRoom);
                    continue;
                }
                // A literal or a match with its distance, read the same way (a literal's P
                // field is 0: its d is 0).
                const unsigned bits = e & kFastLengthMask;
                d = MatchDistance(e, in.PeekHeld(bits));
                in.DropHeld(bits);
                const std::uint32_t len = (e >> kMatchLengthShift & 0xFF) + 1;  // a literal's: 1
                if (e & kMatchCopiedApart) [[unlikely]] {
                    pos = CopyMatch(out, pos, len, d, roomy + kFastRoom);
                    continue;
                }
                // Without a branch between the two, which no predictor foresees: a short match
                // copies 16 bytes from d + 1 behind, a literal takes 16 bytes from kLiteralBack
                // behind and keeps only its own byte, with zeros after it. Up to 15 bytes past
                // the item are written, all below n, written again later.
                const std::uint32_t match = e >> 31;  // 1 for a match, 0 for a literal
                const std::uint32_t back = kLiteralBack + ((d + 1 - kLiteralBack) & (0 - match));
                const std::uint64_t keep = 0 - std::uint64_t{match};
                const std::uint64_t c = e >> kFastSymbolShift & 0xFF & ~keep;  // the literal
                const std::uint64_t literal = std::endian::native == std::endian::little ? c : c << 56;
                std::uint64_t head;
                std::uint64_t tail;
                std::memcpy(&head, out + pos - back, 8);
                std::memcpy(&tail, out + pos - back + 8, 8);
                head = (head & keep) | literal;
                tail &= keep;
                std::memcpy(out + pos, &head, 8);
                std::memcpy(out + pos + 8, &tail, 8);
                pos += len;
            }
        }
        reader.Resume(in);
        count = left;
        return pos;
    }

    // Copies a match of len bytes from d + 1 (at most pos) bytes behind pos, cut at n, and
    // returns the position after it.
    static std::size_t CopyMatch(std::uint8_t* const out, std::size_t pos, const std::uint32_t len,
                                 const std::uint32_t d, const std::size_t n) {
        const std::uint8_t* from = out + pos - d - 1;
        std::uint8_t* to = out + pos;
        if (d >= 15 && n - pos >= len + 16) {
            // Source at least 16 bytes behind: 16-byte steps copy what bytewise steps would,
            // each reading only bytes already in place (a step never loads part of the one
            // stored just before it). They may write up to 15 bytes past the match, all below
            // n, written again later.
            for (std::uint32_t i = 0; i < len; i += 16) std::memcpy(to + i, from + i, 16);
            return pos + len;
        }
        if (d >= 7 && n - pos >= len + 8) {
            // Source at least 8 bytes behind: 8-byte steps copy what bytewise steps would. They
            // may write up to 7 bytes past the match, all below n, written again later.
            for (std::uint32_t i = 0; i < len; i += 8) std::memcpy(to + i, from + i, 8);
            return pos + len;
        }
        const std::size_t k = std::min<std::size_t>(len, n - pos);
        CopyNear(to, from, k);
        return pos + k;
    }

    // Byte by byte (each byte may be one this copy wrote).
    [[gnu::noinline]] static void CopyNear(std::uint8_t* to, const std::uint8_t* from, std::size_t len) {
        for (std::size_t i = 0; i < len; ++i) to[i] = from[i];
    }

    FastDecodeTable CTable() { return {st_.c_fast, kCTableBits, st_.left, st_.right}; }
    std::uint32_t CFromNode(std::uint32_t node, std::uint32_t peek16) const {
        return DecodeFromNode(st_.left, st_.right, kCTableBits, kNC, static_cast<std::uint16_t>(node), peek16);
    }
    DecodeTable PTTable() { return {st_.pt_table, kPTTableBits, st_.left, st_.right}; }

    std::uint16_t DecodePT(unsigned n) {
        const std::uint16_t s = DecodeSymbol(PTTable(), n, in_.Peek16());
        in_.Drop(st_.pt_len[s]);
        return s;
    }

    // The C symbol of a C entry that is not a literal's, its bits dropped from `in` (whose
    // bits are held), and for a match symbol (256 or more) in *d its distance - 1.
    template <typename Reader>
    std::uint32_t ReadSymbol(std::uint32_t e, Reader& in, std::uint32_t* d) {
        if (e & kMatchWithDistance) [[likely]] {
            // The C code, the P code and the extra bits together.
            const unsigned bits = e & kFastLengthMask;
            *d = MatchDistance(e, in.PeekHeld(bits));
            in.DropHeld(bits);
            return e >> kFastSymbolShift & kMatchSymbolMask;
        }
        std::uint32_t c = e >> kFastSymbolShift;
        if (c < kNC) [[likely]] {
            in.DropHeld(e & kFastLengthMask);
        } else {
            c = CFromNode(c, in.Peek16());
            in.DropHeld(st_.c_len[c]);
            if (c < 256) return c;
        }
        *d = DecodeDistance(in);
        return c;
    }

    // The distance - 1 of a match entry with its distance (or 0 for a literal's entry), from
    // the entry's bits: the extra bits are the last of them.
    static std::uint32_t MatchDistance(std::uint32_t e, std::uint32_t bits) {
        const std::uint32_t base_and_mask = kDistanceBaseAndMask[e >> kMatchPShift & 15];
        return (base_and_mask & 0xFFFF) + (bits & base_and_mask >> 16);
    }

    // Distance - 1: a P code and its extra bits (p - 1 of them for a p of 2 or more).
    template <typename Reader>
    std::uint32_t DecodeDistance(Reader& in) {
        const std::uint32_t e = st_.p_fast[in.template Peek<kPTTableBits>()];
        return (e & kDistanceTree) == 0 ? DistanceOf(e, in) : DistanceFromTree(in);
    }
    // The distance of a distance entry that is not a tree node.
    template <typename Reader>
    static std::uint32_t DistanceOf(std::uint32_t e, Reader& in) {
        const unsigned bits = e & kFastLengthMask;  // the code's and the extra bits
        const std::uint32_t d =
            (e >> kDistanceBaseShift) + (in.PeekHeld(bits) & (e >> kDistanceMaskShift & kDistanceMask));
        in.DropHeld(bits);
        return d;
    }
    template <typename Reader>
    std::uint32_t DistanceFromTree(Reader& in) {
        const std::uint16_t p = DecodeSymbol(PTTable(), kNP, in.Peek16());
        in.DropHeld(st_.pt_len[p]);
        if (p <= 1) return p;
        return (1u << (p - 1)) + in.ReadHeld(p - 1);
    }

    // The P table as distance entries: the bits of the code and its extra bits together, the
    // extra bits' count and the distance they are added to (an entry no code covers is symbol
    // 0's, as in the table), or a tree node whose walk decides.
    void MakeDistanceTable() {
        for (std::size_t i = 0; i < st_.p_fast.size(); ++i) {
            const std::uint32_t p = st_.pt_table[i];
            if (p >= kNP) {
                st_.p_fast[i] = kDistanceTree;
                continue;
            }
            const std::uint32_t extra = p <= 1 ? 0 : p - 1;
            const std::uint32_t base = p <= 1 ? p : 1u << (p - 1);
            st_.p_fast[i] = (st_.pt_len[p] + extra) | ((1u << extra) - 1) << kDistanceMaskShift |
                            base << kDistanceBaseShift;
        }
    }

    // Gives the C entries of matches whose code leaves room in the entry's bits for the whole
    // P code that follows (the P entries those bits can lead to all equal) the distance too.
    void AddDistancesToMatches() {
        // For the k bits after a C code (k 0..8, at offset 2^k - 1): what a C entry gains for
        // each of their values, 0 when the P entries they can lead to differ or lead to a tree.
        std::array<std::uint32_t, (2u << kPTTableBits) - 1> gain;
        std::uint32_t* const top = gain.data() + (1u << kPTTableBits) - 1;
        for (std::uint32_t b = 0; b < (1u << kPTTableBits); ++b) {
            const std::uint32_t pe = st_.p_fast[b];
            const std::uint32_t p = st_.pt_table[b];
            // (Below p 5 the distance may be shorter than 16 bytes.)
            top[b] = (pe & kDistanceTree) != 0 ? 0
                   : kMatchWithDistance | (p < 5 ? kMatchCopiedApart : 0) | p << kMatchPShift | (pe & kFastLengthMask);
        }
        for (unsigned k = kPTTableBits; k-- > 0;) {
            std::uint32_t* const level = gain.data() + (1u << k) - 1;
            const std::uint32_t* const below = gain.data() + (2u << k) - 1;
            for (std::uint32_t b = 0; b < (1u << k); ++b)
                level[b] = below[2 * b] == below[2 * b + 1] ? below[2 * b] : 0;
        }
        // Each code of 12 bits or fewer fills an aligned run of 2^(12 - length) entries, in which
        // the entry's bits after the code count up from 0. (Symbol 0 also fills the entries no
        // code covers, so its entries are stepped over one by one.)
        for (std::uint32_t i = 0; i < st_.c_fast.size();) {
            const std::uint32_t e = st_.c_fast[i];
            const std::uint32_t c = e >> kFastSymbolShift;
            const unsigned known = kCTableBits - (e & kFastLengthMask);
            if (c < 256 || c >= kNC) {
                i += c != 0 && c < 256 ? 1u << known : 1u;
                continue;
            }
            const std::uint32_t run = 1u << known;
            const std::uint32_t len = c - (256 - kMinMatch);
            const std::uint32_t extra = (len - 1) << kMatchLengthShift | (len > 16 ? kMatchCopiedApart : 0);
            const auto make = [&](std::uint32_t g) { return g == 0 ? e : (e + g) | extra; };
            if (known <= kPTTableBits) {
                const std::uint32_t* const level = gain.data() + run - 1;
                for (std::uint32_t j = 0; j < run; ++j) st_.c_fast[i + j] = make(level[j]);
            } else {
                for (std::uint32_t j = 0; j < run; ++j) st_.c_fast[i + j] = make(top[j >> (known - kPTTableBits)]);
            }
            i += run;
        }
    }

    void ReadBlockHeader() {
        // A count of 0 is read as 65536 (the 16-bit count wraps), so every block yields
        // symbols and a stream of zero bits cannot loop on empty block headers.
        block_left_ = in_.Read(kCountBitsBlock);
        if (block_left_ == 0) block_left_ = 0x10000;
        ReadPTLengths(kNT, kCountBitsT, 3);
        ReadCLengths();
        ReadPTLengths(kNP, kCountBitsP, -1);
        MakeDistanceTable();
        AddDistancesToMatches();
    }

    // T or P lengths of an alphabet of n symbols, with a zero-run field after symbol
    // `zero_run_slot - 1` (-1: none). Builds the T/P table.
    void ReadPTLengths(unsigned n, unsigned count_bits, int zero_run_slot) {
        auto& len = st_.pt_len;
        const std::span<std::uint8_t> lengths(len.data(), n);
        const unsigned count = in_.Read(count_bits);
        if (count == 0) {
            const unsigned v = in_.Read(count_bits);
            if (v >= n) report_.bad_code_table = true;
            std::fill(len.begin(), len.end(), std::uint8_t{0});
            FillDecodeTable(PTTable(), static_cast<std::uint16_t>(v < n ? v : 0));
            return;
        }
        if (count > n) report_.bad_code_table = true;
        const unsigned sent = std::min(count, n);  // a count beyond the alphabet is cut
        unsigned i = 0;
        while (i < sent) {
            unsigned k = in_.Read(3);
            if (k == 7) {
                while (in_.Read(1) == 1) {
                    if (k < kLengthCap) ++k;
                }
            }
            // A length above 16 cannot be a code: the symbol is taken as unused.
            if (k > kMaxCodeBits) report_.bad_code_table = true;
            len[i++] = static_cast<std::uint8_t>(k <= kMaxCodeBits ? k : 0);
            if (static_cast<int>(i) == zero_run_slot) {
                unsigned z = in_.Read(2);
                if (i + z > n) report_.bad_code_table = true;
                for (; z > 0 && i < n; --z) len[i++] = 0;
            }
        }
        std::fill(len.begin() + std::min(i, n), len.end(), std::uint8_t{0});
        CheckCodeSpace(lengths);
        BuildDecodeTable(lengths, PTTable());
    }

    void ReadCLengths() {
        auto& len = st_.c_len;
        const unsigned count = in_.Read(kCountBitsC);
        if (count == 0) {
            const unsigned v = in_.Read(kCountBitsC);
            if (v >= kNC) report_.bad_code_table = true;
            std::fill(len.begin(), len.end(), std::uint8_t{0});
            FillDecodeTable(CTable(), len, static_cast<std::uint16_t>(v < kNC ? v : 0));
            return;
        }
        if (count > kNC) report_.bad_code_table = true;
        const unsigned sent = std::min<unsigned>(count, kNC);
        unsigned i = 0;
        while (i < sent) {
            const unsigned t = DecodePT(kNT);
            if (t > 2) {
                len[i++] = static_cast<std::uint8_t>(t - 2);
                continue;
            }
            unsigned run = 1;
            if (t == 1) run = in_.Read(4) + 3;
            if (t == 2) run = in_.Read(9) + 20;
            // A zero run never reaches past the lengths that were announced.
            if (run > sent - i) report_.bad_code_table = true;
            run = std::min(run, sent - i);
            std::fill_n(len.begin() + i, run, std::uint8_t{0});
            i += run;
        }
        std::fill(len.begin() + i, len.end(), std::uint8_t{0});
        CheckCodeSpace(len);
        BuildDecodeTable(len, CTable());
    }

    // A sent length set is a Huffman code only when it neither over-fills the code space nor
    // leaves it empty. (A code that leaves part of the space unused is accepted: those bit
    // patterns decode as symbol 0, and only a stream that uses them is wrong.)
    void CheckCodeSpace(std::span<const std::uint8_t> lengths) {
        const std::uint32_t used = CodeSpaceUsed(lengths);
        if (used == 0 || used > kCodeSpace) report_.bad_code_table = true;
    }

    DecoderState& st_;
    BitReader in_;
    DecodeReport& report_;
    std::uint32_t block_left_ = 0;  // C symbols left in the current block
};

}  // namespace

Decoder::Decoder() : state_(new State) {}  // no zero fill: every call resets what it uses
Decoder::~Decoder() = default;

namespace {

// The stream's expanded-size field and its bit stream (with the trailer, which reads as zero
// bits): the bytes between the header and the total size; a total below the header leaves it
// empty, one beyond the source is cut. Nothing when the header is incomplete (nothing to
// expand; the report says so).
std::optional<std::span<const std::uint8_t>> BitStream(std::span<const std::uint8_t> source,
                                                       std::uint32_t* expanded,
                                                       DecodeReport& report) {
    report = DecodeReport{};
    const auto total = qm::ReadLe32(source, 0);
    const auto size = qm::ReadLe32(source, 4);
    if (!total || !size) {
        report.input_exhausted = true;
        return std::nullopt;
    }
    *expanded = *size;
    const std::size_t end = std::clamp<std::size_t>(*total, kHeaderSize, source.size());
    return source.subspan(kHeaderSize, end - kHeaderSize);
}

// The window of a decode in pieces: the kWindowSize bytes before a piece that its matches may
// reach, the piece, and room for the last item to end past it (a match and the 16-byte steps'
// overshoot).
constexpr std::size_t kPieceWindowSize = kWindowSize + kPieceSize + kMaxMatch + 16;
static_assert(kPieceSize >= kWindowSize, "after the first piece a whole window lies before the next");

}  // namespace

std::uint32_t Decoder::Decompress(std::span<std::uint8_t> destination,
                                  std::span<const std::uint8_t> source, DecodeReport& report) {
    std::uint32_t expanded = 0;
    const auto bits = BitStream(source, &expanded, report);
    if (!bits) return 0;
    StreamDecoder dec(*state_, *bits, report);
    const std::size_t n = std::min<std::size_t>(expanded, destination.size());
    dec.Decode(destination.data(), 0, n, n);
    if (dec.Overrun()) report.input_exhausted = true;
    return expanded;
}

std::uint32_t Decoder::DecompressInPieces(std::span<const std::uint8_t> source,
                                          DecodeReport& report, const PieceSink& sink) {
    std::uint32_t expanded = 0;
    const auto bits = BitStream(source, &expanded, report);
    if (!bits) return 0;
    StreamDecoder dec(*state_, *bits, report);
    // Each piece is expanded into the window behind the bytes kept from before it; an item
    // that ends past the piece ends in the window's spare room (the whole stream is the same
    // items in the same order as one Decompress, and only its last item is ever cut). The
    // window's bytes are all written before they are read.
    const std::unique_ptr<std::uint8_t[]> window(new std::uint8_t[kPieceWindowSize]);
    std::uint8_t* const w = window.get();
    std::size_t left = expanded;  // bytes not yet handed out
    std::size_t start = 0;        // the piece's first byte in the window
    while (left > 0) {
        const std::size_t n = std::min(kPieceWindowSize, start + left);
        const std::size_t pos = dec.Decode(w, start, std::min(n, start + kPieceSize), n);
        if (!sink(std::span<const std::uint8_t>(w + start, pos - start))) return expanded;
        left -= pos - start;
        // The window's last kWindowSize bytes (all of them while fewer were expanded) stay.
        const std::size_t keep = std::min<std::size_t>(pos, kWindowSize);
        std::memmove(w, w + pos - keep, keep);
        start = keep;
    }
    if (dec.Overrun()) report.input_exhausted = true;
    return expanded;
}

namespace {
Decoder& ThreadDecoder() {
    thread_local Decoder decoder;
    return decoder;
}
}  // namespace

std::uint32_t LzhDecompress(std::span<std::uint8_t> destination,
                            std::span<const std::uint8_t> source) {
    DecodeReport ignored;
    return ThreadDecoder().Decompress(destination, source, ignored);
}

std::uint32_t LzhDecompress(std::span<std::uint8_t> destination,
                            std::span<const std::uint8_t> source, DecodeReport& report) {
    return ThreadDecoder().Decompress(destination, source, report);
}

std::uint32_t LzhDecompressInPieces(std::span<const std::uint8_t> source, DecodeReport& report,
                                    const PieceSink& sink) {
    return ThreadDecoder().DecompressInPieces(source, report, sink);
}

const char* LzhDamageText(const DecodeReport& report) {
    if (report.input_exhausted) return "the stream ends before its expanded size";
    if (report.bad_code_table) return "the stream holds a code table that is not a Huffman code";
    if (report.distance_before_start) return "the stream has a match that reaches before its first byte";
    return "";
}

}  // namespace lzh

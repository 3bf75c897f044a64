// -lh5- decoder: expands an LZH stream (8-byte header, bit stream, trailing zero) straight into
// the destination, which serves as the window (every distance reaches at most 8192 bytes
// back, and bytes before the first one read as zeros), or piece by piece through a window of
// its own. All state is fixed-size storage of the decoder object, allocated once with it and
// reset on every call. Corrupt streams give wrong bytes of the declared length, never an
// access outside the source, the destination or the decoder's own tables.
#include <algorithm>
#include <array>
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

// A fast entry: bits 0..5 the bits to drop and bits 6..15 a symbol below the alphabet size, or
// (a symbol field at or above the alphabet size) a tree node: the slow walk decides. The
// length sits in the low six bits so that the drop is one shift by the entry itself (a 64-bit
// shift takes its count modulo 64), with nothing between the table load and the next peek.
// (Entries holding two literals were tried: on this method's short blocks the cost of building
// them and the unpredictable branch ate the gain.)
constexpr unsigned kFastSymbolShift = 6;
constexpr std::uint32_t kFastLengthMask = (1u << kFastSymbolShift) - 1;

struct Decoder::State {
    std::array<std::uint8_t, kNC> c_len;
    std::array<std::uint8_t, kNPT> pt_len;
    std::array<std::uint16_t, 1u << kCTableBits> c_table;
    std::array<std::uint16_t, 1u << kPTTableBits> pt_table;
    // The C and P tables again, each entry with the length its symbol drops.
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
        while (pos < stop) {
            if (left == 0) {
                in_ = in;
                ReadBlockHeader();
                in = in_;
                left = block_left_;
            }
            in.Top();  // the bits of one item are held from here on
            const std::uint32_t e = st_.c_fast[in.Peek<kCTableBits>()];
            std::uint32_t c = e >> kFastSymbolShift;
            if (c < 256) {
                out[pos++] = static_cast<std::uint8_t>(c);
                --left;
                in.DropHeld(e & kFastLengthMask);
                continue;
            }
            --left;
            if (c < kNC) {
                in.DropHeld(e & kFastLengthMask);
            } else {
                c = DecodeSymbol(CTable(), kNC, in.Peek16());
                in.DropHeld(st_.c_len[c]);
                if (c < 256) {
                    out[pos++] = static_cast<std::uint8_t>(c);
                    continue;
                }
            }
            const std::uint32_t len = c - (256 - kMinMatch);  // 3 .. 256
            const std::uint32_t d = DecodeDistance(in);        // distance - 1
            if (d >= pos) {  // never with out in pieces: there d < kWindowSize <= pos
                report_.distance_before_start = true;
                // Bytes before the first one read as zeros.
                const std::size_t end = std::min<std::size_t>(pos + len, n);
                for (; pos < end; ++pos) out[pos] = pos > d ? out[pos - d - 1] : 0;
                continue;
            }
            const std::uint8_t* from = out + pos - d - 1;
            std::uint8_t* to = out + pos;
            if (d >= 15 && n - pos >= len + 16) {
                // Source at least 16 bytes behind: 16-byte steps copy what bytewise steps
                // would, each reading only bytes already in place (a step never loads part of
                // the one stored just before it). They may write up to 15 bytes past the
                // match, all below n, written again later.
                for (std::uint32_t i = 0; i < len; i += 16) std::memcpy(to + i, from + i, 16);
                pos += len;
                continue;
            }
            if (d >= 7 && n - pos >= len + 8) {
                // Source at least 8 bytes behind: 8-byte steps copy what bytewise steps would.
                // They may write up to 7 bytes past the match, all below n, written again later.
                for (std::uint32_t i = 0; i < len; i += 8) std::memcpy(to + i, from + i, 8);
                pos += len;
                continue;
            }
            const std::size_t k = std::min<std::size_t>(len, n - pos);
            for (std::size_t i = 0; i < k; ++i) to[i] = from[i];
            pos += k;
        }
        in_ = in;
        block_left_ = left;
        return pos;
    }

private:
    DecodeTable CTable() { return {st_.c_table, kCTableBits, st_.left, st_.right}; }
    DecodeTable PTTable() { return {st_.pt_table, kPTTableBits, st_.left, st_.right}; }

    std::uint32_t DecodeP(BitReader& in) {
        const std::uint32_t e = st_.p_fast[in.Peek<kPTTableBits>()];
        if ((e >> kFastSymbolShift) < kNP) {
            in.DropHeld(e & kFastLengthMask);
            return e >> kFastSymbolShift;
        }
        const std::uint16_t p = DecodeSymbol(PTTable(), kNP, in.Peek16());
        in.DropHeld(st_.pt_len[p]);
        return p;
    }

    // The fast table of `table`: each symbol entry with the length its symbol drops (which for
    // an entry no code covers is symbol 0's length), tree entries as they are.
    static void MakeFast(std::span<const std::uint16_t> table, std::span<const std::uint8_t> len,
                         unsigned n, std::span<std::uint32_t> fast) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            const std::uint32_t e = table[i];
            fast[i] = e << kFastSymbolShift | (e < n ? len[e] : 0u);
        }
    }

    std::uint16_t DecodePT(unsigned n) {
        const std::uint16_t s = DecodeSymbol(PTTable(), n, in_.Peek16());
        in_.Drop(st_.pt_len[s]);
        return s;
    }

    std::uint32_t DecodeDistance(BitReader& in) {
        const std::uint32_t p = DecodeP(in);
        if (p <= 1) return p;
        return (1u << (p - 1)) + in.ReadHeld(p - 1);
    }

    void ReadBlockHeader() {
        // A count of 0 is read as 65536 (the 16-bit count wraps), so every block yields
        // symbols and a stream of zero bits cannot loop on empty block headers.
        block_left_ = in_.Read(kCountBitsBlock);
        if (block_left_ == 0) block_left_ = 0x10000;
        ReadPTLengths(kNT, kCountBitsT, 3);
        ReadCLengths();
        ReadPTLengths(kNP, kCountBitsP, -1);
        MakeFast(st_.pt_table, st_.pt_len, kNP, st_.p_fast);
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
            FillDecodeTable(CTable(), static_cast<std::uint16_t>(v < kNC ? v : 0));
            MakeFast(st_.c_table, st_.c_len, kNC, st_.c_fast);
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
        MakeFast(st_.c_table, st_.c_len, kNC, st_.c_fast);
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

// Expanded bytes handed out per piece: the window holds the kWindowSize bytes before the piece
// that its matches may reach, the piece, and room for the last item to end past it (a match
// and the 16-byte steps' overshoot).
constexpr std::size_t kPieceSize = 64 * 1024;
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

// -lh5- decoder: expands an LZH stream (8-byte header, bit stream, trailing zero) through an
// 8192-byte window. All state is fixed-size module storage, reset on every call; nothing is
// allocated. Corrupt streams give wrong bytes of the declared length, never an access outside
// the source, the destination or the decoder's own tables.
#include <algorithm>
#include <array>
#include <cstring>

#include "common/bytes.h"
#include "bench/lzh_reference/bit_reader.h"
#include "bench/lzh_reference/huffman_table.h"
#include "bench/lzh_reference/lzh.h"
#include "bench/lzh_reference/lzh_format.h"

namespace lzh_ref {
namespace {

constexpr unsigned kCTableBits = 12;
constexpr unsigned kPTTableBits = 8;
constexpr unsigned kTreeSize = 2 * kNC - 1;  // 1019
constexpr unsigned kNPT = kNT;               // the T/P storage holds the larger alphabet
constexpr std::uint32_t kWindowMask = kWindowSize - 1;
// A T or P length of 7 or more is sent in unary; past this it is only counted, never stored.
constexpr unsigned kLengthCap = 255;

struct DecoderState {
    std::array<std::uint8_t, kWindowSize> window;
    std::array<std::uint8_t, kNC> c_len;
    std::array<std::uint8_t, kNPT> pt_len;
    std::array<std::uint16_t, 1u << kCTableBits> c_table;
    std::array<std::uint16_t, 1u << kPTTableBits> pt_table;
    // One tree for both tables: C nodes are numbered from 510, T/P nodes from 19 or 14, and a
    // T/P tree never grows past 36, so the two never share a node.
    std::array<std::uint16_t, kTreeSize> left;
    std::array<std::uint16_t, kTreeSize> right;
};

DecoderState g_dec;

DecodeTable CTable() {
    return {g_dec.c_table, kCTableBits, g_dec.left, g_dec.right};
}
DecodeTable PTTable() {
    return {g_dec.pt_table, kPTTableBits, g_dec.left, g_dec.right};
}

class Decoder {
public:
    Decoder(std::span<const std::uint8_t> bits, DecodeReport& report) : in_(bits), report_(report) {}

    bool Overrun() const { return in_.Overrun(); }

    // Decodes n (1..8192) bytes into window[0 .. n - 1], `done` bytes having come before them.
    void DecodeChunk(std::uint32_t n, std::size_t done) {
        std::uint8_t* const w = g_dec.window.data();
        std::uint32_t r = 0;
        while (r < n) {
            if (pending_ > 0) {
                const std::uint32_t k = std::min(pending_, n - r);
                pending_ -= k;
                for (std::uint32_t i = 0; i < k; ++i) {
                    w[r++] = w[src_];
                    src_ = (src_ + 1) & kWindowMask;
                }
                continue;
            }
            const std::uint16_t c = DecodeC();
            if (c < 256) {
                w[r++] = static_cast<std::uint8_t>(c);
            } else {
                pending_ = c - (256 - kMinMatch);  // 3 .. 256
                const std::uint32_t d = DecodeDistance();
                if (d >= done + r) report_.distance_before_start = true;
                src_ = (r - d - 1) & kWindowMask;
            }
        }
    }

private:
    std::uint16_t DecodeC() {
        if (block_left_ == 0) ReadBlockHeader();
        --block_left_;
        const std::uint16_t c = DecodeSymbol(CTable(), kNC, in_.Peek16());
        in_.Drop(g_dec.c_len[c]);
        return c;
    }

    std::uint16_t DecodePT(unsigned n) {
        const std::uint16_t s = DecodeSymbol(PTTable(), n, in_.Peek16());
        in_.Drop(g_dec.pt_len[s]);
        return s;
    }

    std::uint32_t DecodeDistance() {
        const unsigned p = DecodePT(kNP);
        if (p <= 1) return p;
        return (1u << (p - 1)) + in_.Read(p - 1);
    }

    void ReadBlockHeader() {
        // A count of 0 is read as 65536 (the 16-bit count wraps), so every block yields
        // symbols and a stream of zero bits cannot loop on empty block headers.
        block_left_ = in_.Read(kCountBitsBlock);
        if (block_left_ == 0) block_left_ = 0x10000;
        ReadPTLengths(kNT, kCountBitsT, 3);
        ReadCLengths();
        ReadPTLengths(kNP, kCountBitsP, -1);
    }

    // T or P lengths of an alphabet of n symbols, with a zero-run field after symbol
    // `zero_run_slot - 1` (-1: none). Builds the T/P table.
    void ReadPTLengths(unsigned n, unsigned count_bits, int zero_run_slot) {
        auto& len = g_dec.pt_len;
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
        auto& len = g_dec.c_len;
        const unsigned count = in_.Read(kCountBitsC);
        if (count == 0) {
            const unsigned v = in_.Read(kCountBitsC);
            if (v >= kNC) report_.bad_code_table = true;
            std::fill(len.begin(), len.end(), std::uint8_t{0});
            FillDecodeTable(CTable(), static_cast<std::uint16_t>(v < kNC ? v : 0));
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

    BitReader in_;
    DecodeReport& report_;
    std::uint32_t block_left_ = 0;  // C symbols left in the current block
    std::uint32_t pending_ = 0;     // bytes of the current match not yet copied
    std::uint32_t src_ = 0;         // window index the match copies from
};

}  // namespace

std::uint32_t LzhDecompress(std::span<std::uint8_t> destination,
                            std::span<const std::uint8_t> source) {
    DecodeReport ignored;
    return LzhDecompress(destination, source, ignored);
}

std::uint32_t LzhDecompress(std::span<std::uint8_t> destination,
                            std::span<const std::uint8_t> source, DecodeReport& report) {
    report = DecodeReport{};
    const auto total = qm::ReadLe32(source, 0);
    const auto expanded = qm::ReadLe32(source, 4);
    if (!total || !expanded) {  // no complete header: nothing to expand
        report.input_exhausted = true;
        return 0;
    }

    // The bit stream (and the trailer, which reads as zero bits) lies between the header and
    // the total size; a total below the header leaves it empty, one beyond the source is cut.
    const std::size_t end = std::clamp<std::size_t>(*total, kHeaderSize, source.size());
    Decoder dec(source.subspan(kHeaderSize, end - kHeaderSize), report);

    // Matches reaching before the first byte read zeros, not what an earlier call left.
    g_dec.window.fill(0);

    std::size_t remaining = std::min<std::size_t>(*expanded, destination.size());
    std::uint8_t* out = destination.data();
    std::size_t done = 0;
    while (remaining > 0) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(remaining, kWindowSize));
        dec.DecodeChunk(n, done);
        std::memcpy(out, g_dec.window.data(), n);
        out += n;
        done += n;
        remaining -= n;
    }
    if (dec.Overrun()) report.input_exhausted = true;
    return *expanded;
}

const char* LzhDamageText(const DecodeReport& report) {
    if (report.input_exhausted) return "the stream ends before its expanded size";
    if (report.bad_code_table) return "the stream holds a code table that is not a Huffman code";
    if (report.distance_before_start) return "the stream has a match that reaches before its first byte";
    return "";
}

}  // namespace lzh_ref

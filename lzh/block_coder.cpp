// -lh5- block coder: item buffer, per-block Huffman trees and the block layout. All storage is
// fixed-size storage of the block coder object (kept apart from the decoder's); sending a block
// allocates nothing.
#include "lzh/block_coder.h"

#include <algorithm>
#include <array>

#include "lzh/bit_writer.h"
#include "lzh/huffman_table.h"
#include "lzh/lzh_format.h"

namespace lzh {
namespace {

constexpr int kCTree = 2 * kNC - 1;  // 1019: 510 symbols, then tree nodes
constexpr int kPTree = 2 * kNP - 1;  // 27
constexpr int kTTree = 2 * kNT - 1;  // 37
constexpr int kNPT = kNT;            // the T/P tables hold the larger alphabet
constexpr int kTZeroRunSlot = 3;     // zero-run field after the third T length

// Scratch of one Huffman tree build.
struct TreeScratch {
    // The heap is indexed from 1, so it needs kNC + 1 entries.
    std::array<std::uint16_t, kNC + 1> heap;
    std::array<std::uint16_t, kCTree> left;
    std::array<std::uint16_t, kCTree> right;
    std::array<std::uint16_t, kMaxCodeBits + 1> len_count;  // [16] means 16 or more
    std::array<std::uint16_t, kNC> leaf_order;               // symbols as they leave the heap
};

}  // namespace

struct BlockCoder::State {
    std::array<std::uint8_t, kBlockBufferSize> buf;
    std::uint32_t buf_pos;
    std::uint32_t flag_index;
    std::uint8_t flag_mask;

    std::array<std::uint16_t, kCTree> c_freq;
    std::array<std::uint16_t, kPTree> p_freq;
    std::array<std::uint16_t, kTTree> t_freq;
    std::array<std::uint8_t, kNC> c_len;
    std::array<std::uint16_t, kNC> c_code;
    std::array<std::uint8_t, kNPT> pt_len;  // T lengths while the C lengths go out, then P
    std::array<std::uint16_t, kNPT> pt_code;

    BitWriter bits;
};

namespace {

using State = BlockCoder::State;

// Bit length of a distance value: its P symbol (0 for 0, else 1..13).
unsigned DistanceClass(unsigned d) {
    unsigned k = 0;
    while (d != 0) {
        d >>= 1;
        ++k;
    }
    return k;
}

// Sends heap[i] down the heap; of two children with equal frequencies the left one is taken.
void SiftDown(TreeScratch& t, std::span<const std::uint16_t> freq, int heap_size, int i) {
    auto& heap = t.heap;
    const std::uint16_t k = heap[i];
    while (2 * i <= heap_size) {
        int j = 2 * i;
        if (j < heap_size && freq[heap[j]] > freq[heap[j + 1]]) ++j;
        if (freq[k] <= freq[heap[j]]) break;
        heap[i] = heap[j];
        i = j;
    }
    heap[i] = k;
}

// Counts the symbol leaves below `node` at their depths, 16 or more counted as 16.
void CountDepths(TreeScratch& t, int n, int node, int depth) {
    if (node < n) {
        ++t.len_count[depth < kMaxCodeBits ? depth : kMaxCodeBits];
        return;
    }
    CountDepths(t, n, t.left[node], depth + 1);
    CountDepths(t, n, t.right[node], depth + 1);
}

// Code lengths from the tree at `root`, limited to 16 bits: while the counts over-fill the code
// space, one code of 16 bits goes and the longest code below 16 bits moves one level down,
// splitting into two; each round frees exactly one 16-bit code. The symbols that left the heap
// first get the longest codes.
void MakeLengths(TreeScratch& t, int n, int root, std::span<std::uint8_t> len, int leaves) {
    auto& count = t.len_count;
    count.fill(0);
    CountDepths(t, n, root, 0);
    std::uint32_t sum = 0;
    for (int i = 1; i <= kMaxCodeBits; ++i) sum += std::uint32_t{count[i]} << (kMaxCodeBits - i);
    while (sum > kCodeSpace) {
        --count[kMaxCodeBits];
        for (int i = kMaxCodeBits - 1; i > 0; --i) {
            if (count[i] != 0) {
                --count[i];
                count[i + 1] += 2;
                break;
            }
        }
        --sum;
    }
    int next = 0;
    for (int i = kMaxCodeBits; i > 0; --i) {
        for (int k = count[i]; k > 0 && next < leaves; --k) {
            len[t.leaf_order[next++]] = static_cast<std::uint8_t>(i);
        }
    }
}

void PutCode(State& st, std::span<const std::uint8_t> len, std::span<const std::uint16_t> code, unsigned s) {
    st.bits.Put(len[s], code[s]);
}

// T or P lengths: the count of lengths up to the last non-zero one in `count_bits` bits, each
// length as 3 bits (0..6) or in unary from 7 on, and after symbol `zero_run_slot - 1` the
// number (0..3) of zero lengths that follow up to symbol 5, which are then skipped.
void WritePTLengths(State& st, int n, unsigned count_bits, int zero_run_slot) {
    const auto& len = st.pt_len;
    while (n > 0 && len[n - 1] == 0) --n;
    st.bits.Put(count_bits, static_cast<std::uint32_t>(n));
    int i = 0;
    while (i < n) {
        const unsigned k = len[i++];
        if (k <= 6) {
            st.bits.Put(3, k);
        } else {
            st.bits.Put(k - 3, (1u << (k - 3)) - 2);
        }
        if (i == zero_run_slot) {
            while (i < 6 && len[i] == 0) ++i;
            st.bits.Put(2, static_cast<std::uint32_t>(i - 3) & 3u);
        }
    }
}

// Walks the C lengths as T symbols (step shared by counting and writing): a length k is T
// symbol k + 2; a run of r zero lengths is r times symbol 0 (r <= 2), symbol 1 and r - 3 in 4
// bits (3..18), symbols 0 and 1 with 15 (19), or symbol 2 and r - 20 in 9 bits (20 and more).
// Returns the number of C lengths up to the last non-zero one.
template <class OnSymbol>
int WalkCLengths(const State& st, OnSymbol&& on_symbol) {
    const auto& len = st.c_len;
    int n = kNC;
    while (n > 0 && len[n - 1] == 0) --n;
    int i = 0;
    while (i < n) {
        const int k = len[i++];
        if (k != 0) {
            on_symbol(k + 2, 0, 0);
            continue;
        }
        int run = 1;
        while (i < n && len[i] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            for (int r = 0; r < run; ++r) on_symbol(0, 0, 0);
        } else if (run <= 18) {
            on_symbol(1, 4, run - 3);
        } else if (run == 19) {
            on_symbol(0, 0, 0);
            on_symbol(1, 4, 15);
        } else {
            on_symbol(2, kCountBitsC, run - 20);
        }
    }
    return n;
}

void CountTFrequencies(State& st) {
    for (int i = 0; i < kNT; ++i) st.t_freq[i] = 0;
    WalkCLengths(st, [&st](int t, unsigned, int) { ++st.t_freq[t]; });
}

void WriteCLengths(State& st) {
    int n = kNC;
    while (n > 0 && st.c_len[n - 1] == 0) --n;
    st.bits.Put(kCountBitsC, static_cast<std::uint32_t>(n));
    WalkCLengths(st, [&st](int t, unsigned extra_bits, int extra) {
        PutCode(st, st.pt_len, st.pt_code, static_cast<unsigned>(t));
        if (extra_bits != 0) st.bits.Put(extra_bits, static_cast<std::uint32_t>(extra));
    });
}

void ClearFrequencies(State& st) {
    for (int i = 0; i < kNC; ++i) st.c_freq[i] = 0;
    for (int i = 0; i < kNP; ++i) st.p_freq[i] = 0;
}

void SendBlock(State& st) {
    BitWriter& bits = st.bits;
    int root = LzhMakeTree(kNC, st.c_freq, st.c_len, st.c_code);
    const unsigned items = st.c_freq[root];
    bits.Put(kCountBitsBlock, items);
    if (root >= kNC) {
        CountTFrequencies(st);
        root = LzhMakeTree(kNT, st.t_freq, st.pt_len, st.pt_code);
        if (root >= kNT) {
            WritePTLengths(st, kNT, kCountBitsT, kTZeroRunSlot);
        } else {
            bits.Put(kCountBitsT, 0);
            bits.Put(kCountBitsT, static_cast<std::uint32_t>(root));
        }
        WriteCLengths(st);
    } else {
        bits.Put(kCountBitsT, 0);
        bits.Put(kCountBitsT, 0);
        bits.Put(kCountBitsC, 0);
        bits.Put(kCountBitsC, static_cast<std::uint32_t>(root));
    }
    root = LzhMakeTree(kNP, st.p_freq, st.pt_len, st.pt_code);
    if (root >= kNP) {
        WritePTLengths(st, kNP, kCountBitsP, -1);
    } else {
        bits.Put(kCountBitsP, 0);
        bits.Put(kCountBitsP, static_cast<std::uint32_t>(root));
    }

    // Replay the buffered items. The buffer holds exactly `items` items behind their flag
    // bytes, so the reads below stay inside what LzhPutItem stored.
    const auto& buf = st.buf;
    std::uint32_t pos = 0;
    unsigned flags = 0;
    for (unsigned i = 0; i < items; ++i) {
        if (i % 8 == 0) {
            flags = buf[pos++];
        } else {
            flags <<= 1;
        }
        if (flags & 0x80u) {
            PutCode(st, st.c_len, st.c_code, buf[pos] + 256u);
            const unsigned d = (unsigned{buf[pos + 1]} << 8) | buf[pos + 2];
            pos += 3;
            const unsigned k = DistanceClass(d);
            PutCode(st, st.pt_len, st.pt_code, k);
            if (k > 1) bits.Put(k - 1, d);
        } else {
            PutCode(st, st.c_len, st.c_code, buf[pos++]);
        }
        if (bits.GaveUp()) return;
    }
    ClearFrequencies(st);
}

}  // namespace

int LzhMakeTree(int n, std::span<std::uint16_t> freq, std::span<std::uint8_t> len,
                std::span<std::uint16_t> code) {
    if (n < 0 || n > kNC || freq.size() < static_cast<std::size_t>(2 * n - 1) ||
        len.size() < static_cast<std::size_t>(n) || code.size() < static_cast<std::size_t>(n)) {
        return 0;
    }
    TreeScratch t;  // uninitialised: every entry read is written first
    auto& heap = t.heap;
    int next_node = n;
    int heap_size = 0;
    heap[1] = 0;
    for (int i = 0; i < n; ++i) {
        len[i] = 0;
        if (freq[i] != 0) heap[++heap_size] = static_cast<std::uint16_t>(i);
    }
    if (heap_size < 2) {
        if (heap[1] < code.size()) code[heap[1]] = 0;
        return heap[1];
    }
    for (int i = heap_size / 2; i >= 1; --i) SiftDown(t, freq, heap_size, i);

    const int leaves = heap_size;
    int taken = 0;
    int k = 0;
    do {
        const int i = heap[1];  // least frequent entry
        if (i < n) t.leaf_order[taken++] = static_cast<std::uint16_t>(i);
        heap[1] = heap[heap_size--];
        SiftDown(t, freq, heap_size, 1);
        const int j = heap[1];  // next least frequent entry
        if (j < n) t.leaf_order[taken++] = static_cast<std::uint16_t>(j);
        k = next_node++;
        freq[k] = static_cast<std::uint16_t>(freq[i] + freq[j]);
        heap[1] = static_cast<std::uint16_t>(k);
        SiftDown(t, freq, heap_size, 1);
        t.left[k] = static_cast<std::uint16_t>(i);
        t.right[k] = static_cast<std::uint16_t>(j);
    } while (heap_size > 1);

    MakeLengths(t, n, k, len, leaves);
    AssignCanonicalCodes(len.first(n), code.first(n));
    return k;
}

BlockCoder::BlockCoder() : state_(new State) {}  // no zero fill: Start resets what is used
BlockCoder::~BlockCoder() = default;

void BlockCoder::Start(std::span<std::uint8_t> out, std::uint32_t limit) {
    State& st = *state_;
    handoff_ = nullptr;
    ClearFrequencies(st);
    st.buf_pos = 0;
    st.flag_index = 0;
    st.flag_mask = 0;
    st.buf[0] = 0;
    st.bits.Start(out, limit);
}

void BlockCoder::Put(std::uint16_t c, std::uint16_t d) {
    State& st = *state_;
    BitWriter& bits = st.bits;
    if (c >= kNC || d >= kWindowSize) {
        bits.GiveUp();  // not an item of this method: the stream cannot be trusted
        return;
    }
    st.flag_mask = static_cast<std::uint8_t>(st.flag_mask >> 1);
    if (st.flag_mask == 0) {
        st.flag_mask = 0x80;
        if (st.buf_pos >= kBlockSendThreshold) {
            if (handoff_) {
                HandOver();
            } else {
                SendBlock(st);
            }
            if (bits.GaveUp()) return;
            st.buf_pos = 0;
        }
        st.flag_index = st.buf_pos;
        st.buf[st.buf_pos++] = 0;
    }
    auto& buf = st.buf;
    buf[st.buf_pos++] = static_cast<std::uint8_t>(c);
    ++st.c_freq[c];
    if (c >= 256) {
        buf[st.flag_index] |= st.flag_mask;
        buf[st.buf_pos++] = static_cast<std::uint8_t>(d >> 8);
        buf[st.buf_pos++] = static_cast<std::uint8_t>(d);
        ++st.p_freq[DistanceClass(d)];
    }
}

void BlockCoder::Finish() {
    State& st = *state_;
    if (st.bits.GaveUp()) return;
    SendBlock(st);
    st.bits.Flush();
}

void BlockCoder::SetHandOff(HandOff handoff) { handoff_ = std::move(handoff); }

// The block's items and counts go into a lone block; the buffer and counts start again.
void BlockCoder::HandOver() {
    State& st = *state_;
    LoneBlock block;
    block.state_.reset(new State);
    State& to = *block.state_;
    std::copy_n(st.buf.begin(), st.buf_pos, to.buf.begin());
    to.buf_pos = st.buf_pos;
    to.c_freq = st.c_freq;
    to.p_freq = st.p_freq;
    ClearFrequencies(st);
    handoff_(std::move(block));
}

void BlockCoder::HandOverLast() {
    if (!state_->bits.GaveUp()) HandOver();
}

void BlockCoder::Append(const LoneBlock& block) {
    BitWriter& bits = state_->bits;
    const BitWriter& lone = block.state_->bits;
    if (lone.GaveUp()) {  // cannot happen (its room holds any block); never a wrong stream
        bits.GiveUp();
        return;
    }
    const std::uint32_t n = lone.BytesWritten();
    for (std::uint32_t i = 0; i + 1 < n; i += 2) {
        bits.Put(16, std::uint32_t{block.out_[i]} << 8 | block.out_[i + 1]);
    }
    if (n % 2 != 0) bits.Put(8, block.out_[n - 1]);
    bits.Put(lone.PendingCount(), lone.PendingBits());
}

void BlockCoder::Flush() {
    if (!state_->bits.GaveUp()) state_->bits.Flush();
}

bool BlockCoder::GaveUp() const { return state_->bits.GaveUp(); }

std::uint32_t BlockCoder::BytesWritten() const { return state_->bits.BytesWritten(); }

// A block's bits: at most 16 per buffered byte (a literal's code; a match's three bytes hold a
// code of at most 16 bits, a position code of at most 16 and at most 12 more), and its tables.
constexpr std::size_t kLoneRoom = 2 * kBlockBufferSize + 4096;

LoneBlock::LoneBlock() = default;
LoneBlock::~LoneBlock() = default;
LoneBlock::LoneBlock(LoneBlock&&) noexcept = default;
LoneBlock& LoneBlock::operator=(LoneBlock&&) noexcept = default;

void LoneBlock::Code() {
    out_.resize(kLoneRoom);
    State& st = *state_;
    st.bits.Start(out_, static_cast<std::uint32_t>(kLoneRoom));
    SendBlock(st);
}

}  // namespace lzh

// Back half of the LZH encoder: buffers literals and matches, and sends them as -lh5- blocks
// coded with static Huffman codes built from each block's own frequencies. Internal to lzh/;
// the state is the block coder object's, one stream at a time per object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace lzh {

// A new flag group starts a new block once this many bytes are buffered, so a group of eight
// items (three bytes at most each) and its flag byte always fit the 16384-byte buffer.
inline constexpr std::uint32_t kBlockBufferSize = 16384;
inline constexpr std::uint32_t kBlockSendThreshold = kBlockBufferSize - 24;

class LoneBlock;

class BlockCoder {
public:
    BlockCoder();
    ~BlockCoder();
    BlockCoder(const BlockCoder&) = delete;
    BlockCoder& operator=(const BlockCoder&) = delete;

    // Starts a stream in `out`. At most min(limit, out.size()) bytes are written; the coder
    // gives up when the stream would need more.
    void Start(std::span<std::uint8_t> out, std::uint32_t limit);

    // Buffers one item: c 0..255 is a literal byte, c 256..509 a match of length c - 253 with
    // distance value d (0..8191, the distance minus one). Sends the buffered block first when a
    // new flag group would not fit. An item outside those ranges makes the coder give up.
    void Put(std::uint16_t c, std::uint16_t d = 0);

    // Sends the last block and flushes the partial byte, unless the coder has given up.
    void Finish();

    bool GaveUp() const;
    std::uint32_t BytesWritten() const;

    // Blocks coded on other threads. With a hand-off set (Start clears it), a full block is
    // not sent but handed over as a LoneBlock holding its items and counts, and Put goes on
    // as after a send; LoneBlock::Code gives the block's bits, which Append writes into this
    // stream, block by block in order. Finish is then HandOverLast, the Appends that are left
    // and Flush: the stream is the one the coder writes without a hand-off.
    using HandOff = std::function<void(LoneBlock&&)>;
    void SetHandOff(HandOff handoff);
    // Hands the last block over, unless the coder has given up.
    void HandOverLast();
    void Append(const LoneBlock& block);
    // Flushes the partial byte, unless the coder has given up.
    void Flush();

    struct State;

private:
    void HandOver();

    std::unique_ptr<State> state_;
    HandOff handoff_;
};

// One block taken out of a BlockCoder, to be coded on its own (on any thread).
class LoneBlock {
public:
    LoneBlock();
    ~LoneBlock();
    LoneBlock(LoneBlock&&) noexcept;
    LoneBlock& operator=(LoneBlock&&) noexcept;

    // Codes the block into storage of its own: the bits its coder would have sent.
    void Code();

private:
    friend class BlockCoder;
    std::unique_ptr<BlockCoder::State> state_;
    std::vector<std::uint8_t> out_;
};

// Builds a Huffman tree over the first n symbols of `freq` and gives each used symbol a code
// length of at most 16 in `len` and its canonical code in `code`. Returns the root: a node
// number of n or more when two or more symbols are used, otherwise the one used symbol (0 when
// none), whose length stays 0. `freq` needs 2n - 1 entries (tree nodes take the rest); n is at
// most 510. Returns 0 and changes nothing when the spans are too small.
int LzhMakeTree(int n, std::span<std::uint16_t> freq, std::span<std::uint8_t> len,
                std::span<std::uint16_t> code);

}  // namespace lzh

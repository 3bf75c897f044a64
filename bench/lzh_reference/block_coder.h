// Back half of the LZH encoder: buffers literals and matches, and sends them as -lh5- blocks
// coded with static Huffman codes built from each block's own frequencies. Internal to lzh/;
// module-level state, one encode at a time.
#pragma once

#include <cstdint>
#include <span>

namespace lzh_ref {

// A new flag group starts a new block once this many bytes are buffered, so a group of eight
// items (three bytes at most each) and its flag byte always fit the 16384-byte buffer.
inline constexpr std::uint32_t kBlockBufferSize = 16384;
inline constexpr std::uint32_t kBlockSendThreshold = kBlockBufferSize - 24;

// Starts a stream in `out`. At most min(limit, out.size()) bytes are written; the coder gives
// up when the stream would need more.
void LzhStartBlocks(std::span<std::uint8_t> out, std::uint32_t limit);

// Buffers one item: c 0..255 is a literal byte, c 256..509 a match of length c - 253 with
// distance value d (0..8191, the distance minus one). Sends the buffered block first when a new
// flag group would not fit. An item outside those ranges makes the coder give up.
void LzhPutItem(std::uint16_t c, std::uint16_t d = 0);

// Sends the last block and flushes the partial byte, unless the coder has given up.
void LzhFinishBlocks();

bool LzhGaveUp();
std::uint32_t LzhBytesWritten();

// Builds a Huffman tree over the first n symbols of `freq` and gives each used symbol a code
// length of at most 16 in `len` and its canonical code in `code`. Returns the root: a node
// number of n or more when two or more symbols are used, otherwise the one used symbol (0 when
// none), whose length stays 0. `freq` needs 2n - 1 entries (tree nodes take the rest); n is at
// most 510. Returns 0 and changes nothing when the spans are too small.
int LzhMakeTree(int n, std::span<std::uint16_t> freq, std::span<std::uint8_t> len,
                std::span<std::uint16_t> code);

}  // namespace lzh_ref

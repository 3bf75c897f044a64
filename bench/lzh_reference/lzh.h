// Reference copy of the LZH codec as it was before its speed work (bench/lzh_identity only).
// LZH stream codec: an 8-byte header (total size, expanded size), an -lh5- bit stream and one
// trailing zero byte. Not reentrant: encoder and decoder keep module-level state.
#pragma once

#include <cstdint>
#include <span>

namespace lzh_ref {

// What the decoder saw while it expanded a stream. The stream carries no checksum, so these are
// the signs of damage it can see; a stream that shows none of them may still be wrong.
struct DecodeReport {
    // The stream ended (its header, or its bits up to the total size or the end of the source)
    // before the expanded size was reached; the rest was decoded from zero bits.
    bool input_exhausted = false;
    // A code table that cannot be a Huffman code: lengths that over-fill the code space or use
    // none of it, a length above 16, a length count beyond the alphabet, a zero run past the
    // announced lengths, or a single value outside the alphabet.
    bool bad_code_table = false;
    // A match that reaches before the first byte of the output (it copied zeros).
    bool distance_before_start = false;

    bool Damaged() const { return input_exhausted || bad_code_table || distance_before_start; }
};

// Expands the stream in `source` into `destination`. Reads never go past source.size() (missing
// input reads as zero bits) and writes never go past destination.size(); a corrupt stream gives
// wrong bytes, never an out-of-bounds access. Returns the stream's expanded-size field.
std::uint32_t LzhDecompress(std::span<std::uint8_t> destination,
                            std::span<const std::uint8_t> source);

// The same, and says in `report` what the decoder saw. The bytes written and the value returned
// are those of the call above.
std::uint32_t LzhDecompress(std::span<std::uint8_t> destination,
                            std::span<const std::uint8_t> source, DecodeReport& report);

// One line of English naming the first sign of damage in `report`, or "" when it shows none.
const char* LzhDamageText(const DecodeReport& report);

// Compresses `source` into `destination` and returns the stream's total size. The stream is
// complete when the result is at most source.size() + 8; source.size() + 9 means the encoder gave
// up (the output would not be smaller than the input) and the stream is incomplete. Writes never
// go past destination.size(), which must be at least source.size() + 9.
std::uint32_t LzhCompress(std::span<std::uint8_t> destination,
                          std::span<const std::uint8_t> source);

}  // namespace lzh_ref

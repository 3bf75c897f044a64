// LZH stream codec: an 8-byte header (total size, expanded size), an -lh5- bit stream and one
// trailing zero byte. A Decoder or Encoder object holds all the state of one call at a time; the
// Lzh functions use one of each per thread, so threads may code at the same time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace lzh {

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

// Gets the expanded bytes of a stream piece by piece, in order; false stops the expansion.
using PieceSink = std::function<bool(std::span<const std::uint8_t>)>;

// Expands LZH streams (see LzhDecompress). Its tables and window are allocated once, with the
// object, and reset by every call; one object serves one call at a time.
class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    std::uint32_t Decompress(std::span<std::uint8_t> destination,
                             std::span<const std::uint8_t> source, DecodeReport& report);
    std::uint32_t DecompressInPieces(std::span<const std::uint8_t> source, DecodeReport& report,
                                     const PieceSink& sink);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Writes LZH streams (see LzhCompress): the match finder's tree and text and the block coder's
// buffer and tables, allocated once with the object and reset by every call. The stream depends
// on the input alone, never on an earlier call, nor on `threads`: the match finding and the
// block coding of an input of several hundred KiB or more may use up to that many threads (the
// calling one included), smaller inputs are coded on the calling thread alone.
class Encoder {
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    std::uint32_t Compress(std::span<std::uint8_t> destination,
                           std::span<const std::uint8_t> source, unsigned threads = 1);
    // A complete stream even when it is larger than the source; 0 when `destination` cannot
    // hold it.
    std::uint32_t CompressComplete(std::span<std::uint8_t> destination,
                                   std::span<const std::uint8_t> source, unsigned threads = 1);

    struct State;

private:
    // The stream of `source` with at most `limit` bytes of bit stream; 0 when it does not fit.
    std::uint32_t Encode(std::span<std::uint8_t> destination, std::span<const std::uint8_t> source,
                         std::uint32_t limit, unsigned threads);

    std::unique_ptr<State> state_;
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

// The most bytes LzhDecompressInPieces hands over at once, but for the 255 bytes the piece's
// last item may run past it: large enough that a file written piece by piece takes few writes,
// small enough that the window stays in a core's own cache.
inline constexpr std::uint32_t kPieceSize = 256 * 1024;

// Expands the whole stream (as many bytes as its expanded-size field says) and hands the bytes
// to `sink` in pieces of at most kPieceSize plus 255 bytes, from a window of its own: the
// output is never held whole. The bytes, the value returned and the report are those of the call above
// with a destination of the expanded size. When `sink` returns false the expansion stops there
// and the report tells only what was seen up to that piece.
std::uint32_t LzhDecompressInPieces(std::span<const std::uint8_t> source, DecodeReport& report,
                                    const PieceSink& sink);

// One line of English naming the first sign of damage in `report`, or "" when it shows none.
const char* LzhDamageText(const DecodeReport& report);

// Compresses `source` into `destination` and returns the stream's total size. The stream is
// complete when the result is at most source.size() + 8; source.size() + 9 means the encoder gave
// up (the output would not be smaller than the input) and the stream is incomplete. Writes never
// go past destination.size(), which must be at least source.size() + 9.
std::uint32_t LzhCompress(std::span<std::uint8_t> destination,
                          std::span<const std::uint8_t> source);

// Compresses `source` into a complete stream even when the stream is larger than the source
// (the codec on its own; the rebuild keeps such bodies stored). Returns the stream's total size,
// or 0 when `destination` is too small for it. A large input's match finding may use up to
// `threads` threads; the stream is the same for every count.
std::uint32_t LzhCompressComplete(std::span<std::uint8_t> destination,
                                  std::span<const std::uint8_t> source, unsigned threads = 1);

}  // namespace lzh

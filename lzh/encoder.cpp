// LZH stream encoder: the lazy parse feeds the block coder, which writes the bit stream behind
// the 8-byte header; a zero trailer ends the stream.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "common/bytes.h"
#include "lzh/block_coder.h"
#include "lzh/lzh.h"
#include "lzh/lzh_format.h"
#include "lzh/match_finder.h"
#include "lzh/parallel_parse.h"

namespace lzh {

struct Encoder::State {
    MatchFinder finder;
    BlockCoder coder;
};

Encoder::Encoder() : state_(std::make_unique<State>()) {}
Encoder::~Encoder() = default;

std::uint32_t Encoder::Compress(std::span<std::uint8_t> destination,
                                std::span<const std::uint8_t> source, unsigned threads) {
    // The total size field must be able to say "gave up" (length + 9).
    if (source.size() > std::numeric_limits<std::uint32_t>::max() - kOverhead) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    const auto length = static_cast<std::uint32_t>(source.size());
    const std::uint32_t gave_up_total = length + kOverhead;
    if (destination.size() < kOverhead) return gave_up_total;  // no room for a stream at all
    // The bit stream may take at most `length` bytes, and never more than the destination
    // holds after the header and the trailer.
    const std::uint32_t total = Encode(destination, source, length, threads);
    return total == 0 ? gave_up_total : total;
}

std::uint32_t Encoder::CompressComplete(std::span<std::uint8_t> destination,
                                        std::span<const std::uint8_t> source, unsigned threads) {
    if (source.size() > std::numeric_limits<std::uint32_t>::max() - kOverhead ||
        destination.size() < kOverhead)
        return 0;
    const std::size_t room = std::min<std::size_t>(destination.size() - kOverhead,
                                                   std::numeric_limits<std::uint32_t>::max() - kOverhead);
    return Encode(destination, source, static_cast<std::uint32_t>(room), threads);
}

std::uint32_t Encoder::Encode(std::span<std::uint8_t> destination,
                              std::span<const std::uint8_t> source, std::uint32_t limit,
                              unsigned threads) {
    BlockCoder& coder = state_->coder;
    const auto length = static_cast<std::uint32_t>(source.size());
    const std::size_t room = std::min<std::size_t>(limit, destination.size() - kOverhead);
    coder.Start(destination.subspan(kHeaderSize, room), static_cast<std::uint32_t>(room));
    qm::StoreLe32(destination.data(), 0);
    qm::StoreLe32(destination.data() + 4, length);

    ParseAndCode(source, coder, threads, state_->finder);

    const std::uint32_t written = coder.BytesWritten();
    destination[kHeaderSize + written] = 0;  // trailer
    const std::uint32_t total = coder.GaveUp() ? length + kOverhead : written + kOverhead;
    qm::StoreLe32(destination.data(), total);
    return coder.GaveUp() ? 0 : total;
}

std::uint32_t LzhCompress(std::span<std::uint8_t> destination,
                          std::span<const std::uint8_t> source) {
    thread_local Encoder encoder;
    return encoder.Compress(destination, source);
}

std::uint32_t LzhCompressComplete(std::span<std::uint8_t> destination,
                                  std::span<const std::uint8_t> source, unsigned threads) {
    thread_local Encoder encoder;
    return encoder.CompressComplete(destination, source, threads);
}

}  // namespace lzh

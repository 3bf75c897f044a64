// LZH stream encoder: the lazy parse feeds the block coder, which writes the bit stream behind
// the 8-byte header; a zero trailer ends the stream.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "common/bytes.h"
#include "bench/lzh_reference/block_coder.h"
#include "bench/lzh_reference/lzh.h"
#include "bench/lzh_reference/lzh_format.h"
#include "bench/lzh_reference/match_finder.h"

namespace lzh_ref {
namespace {

class BlockCoderSink final : public ItemSink {
public:
    void Put(std::uint16_t c, std::uint16_t d) override { LzhPutItem(c, d); }
    bool Stopped() const override { return LzhGaveUp(); }
};

}  // namespace

std::uint32_t LzhCompress(std::span<std::uint8_t> destination,
                          std::span<const std::uint8_t> source) {
    // The total size field must be able to say "gave up" (length + 9).
    if (source.size() > std::numeric_limits<std::uint32_t>::max() - kOverhead) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    const auto length = static_cast<std::uint32_t>(source.size());
    const std::uint32_t gave_up_total = length + kOverhead;
    if (destination.size() < kOverhead) return gave_up_total;  // no room for a stream at all

    // The bit stream may take at most `length` bytes, and never more than the destination
    // holds after the header and the trailer.
    const std::size_t room = std::min<std::size_t>(length, destination.size() - kOverhead);
    LzhStartBlocks(destination.subspan(kHeaderSize, room), length);
    qm::StoreLe32(destination.data(), 0);
    qm::StoreLe32(destination.data() + 4, length);

    BlockCoderSink sink;
    LzhParse(source, sink);
    LzhFinishBlocks();

    const std::uint32_t written = LzhBytesWritten();
    destination[kHeaderSize + written] = 0;  // trailer
    const std::uint32_t total = LzhGaveUp() ? gave_up_total : written + kOverhead;
    qm::StoreLe32(destination.data(), total);
    return total;
}

}  // namespace lzh_ref

// Front half of the LZH encoder: a one-step lazy LZ77 parse over an 8192-byte window whose
// longest matches (3 to 256 bytes) come from a suffix tree. Internal to lzh/; module-level
// state, one parse at a time.
#pragma once

#include <cstdint>
#include <span>

namespace lzh_ref {

// Receives the parse's items: c 0..255 is a literal byte, c 256..509 a match of length c - 253
// whose distance value d (0..8191) is the distance minus one.
class ItemSink {
public:
    virtual void Put(std::uint16_t c, std::uint16_t d) = 0;
    // True when the parse is to stop (the block coder gave up).
    virtual bool Stopped() const = 0;

protected:
    ~ItemSink() = default;
};

// Parses `source` into `sink` until the input ends or the sink stops. The items depend on the
// bytes of `source` alone, not on earlier calls.
void LzhParse(std::span<const std::uint8_t> source, ItemSink& sink);

}  // namespace lzh_ref

// MSB-first bit writer with a byte limit. A byte that would pass the limit is not written; the
// writer gives up instead, so an encoder that cannot beat the input size stops without ever
// writing outside its output range.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lzh {

class BitWriter {
public:
    // Starts an empty stream in `out`. At most min(limit, out.size()) bytes are ever written.
    void Start(std::span<std::uint8_t> out, std::uint32_t limit) {
        out_ = out;
        limit_ = static_cast<std::uint32_t>(std::min<std::size_t>(limit, out.size()));
        count_ = 0;
        pending_ = 0;
        free_ = 8;
        gave_up_ = false;
    }

    // Writes the low n (0..16) bits of x, most significant first.
    void Put(unsigned n, std::uint32_t x) {
        x &= (1u << n) - 1;
        if (n < free_) {
            free_ -= n;
            pending_ |= x << free_;
            return;
        }
        n -= free_;  // bits of x left after the pending byte is completed
        Emit(pending_ | (x >> n));
        if (n >= 8) {
            n -= 8;
            Emit(x >> n);
        }
        free_ = 8 - n;
        pending_ = (x << free_) & 0xFFu;
    }

    // Completes a partial byte with zero bits; writes nothing when no bits are pending.
    void Flush() { Put(7, 0); }

    // Marks the stream as unusable; nothing more is written.
    void GiveUp() {
        gave_up_ = true;
        limit_ = count_;
    }

    bool GaveUp() const { return gave_up_; }
    std::uint32_t BytesWritten() const { return count_; }
    // The bits of the partial byte (0..7 of them), right-aligned, and how many there are.
    std::uint32_t PendingBits() const { return pending_ >> free_; }
    unsigned PendingCount() const { return 8 - free_; }

private:
    void Emit(std::uint32_t byte) {
        if (count_ < limit_) {
            out_[count_++] = static_cast<std::uint8_t>(byte);
        } else {
            gave_up_ = true;
        }
    }

    std::span<std::uint8_t> out_;
    std::uint32_t limit_ = 0;
    std::uint32_t count_ = 0;    // bytes written
    std::uint32_t pending_ = 0;  // the partial byte, its bits from bit 7 down
    unsigned free_ = 8;          // bits of the partial byte not yet filled (8 when empty)
    bool gave_up_ = false;
};

}  // namespace lzh

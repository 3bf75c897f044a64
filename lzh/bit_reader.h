// MSB-first bit reader over a bounded byte range. Past the end of the range it supplies zero
// bits for ever, so a truncated or lying stream can never make it read outside its buffer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <span>

namespace lzh {

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes)
        : data_(bytes.data()), size_(bytes.size()) {
        Refill();
    }

    // The next 16 bits of the stream, first bit in bit 15.
    std::uint32_t Peek16() const { return static_cast<std::uint32_t>(acc_ >> 48); }

    // The next K bits (K 1..16), first bit most significant: Peek16() >> (16 - K) in one shift.
    template <unsigned K>
    std::uint32_t Peek() const {
        static_assert(K >= 1 && K <= 16);
        return static_cast<std::uint32_t>(acc_ >> (64 - K));
    }

    // Drops k (0..16) bits.
    void Drop(unsigned k) {
        acc_ <<= k;
        held_ -= k;
        if (held_ < 16) Refill();
    }

    // Makes sure that at least 44 bits are held: one literal, or one match with its distance,
    // may then be read with DropHeld / ReadHeld.
    void Top() {
        if (held_ < 44) Refill();
    }
    // Drop and Read for bits that Top made sure of: no refill.
    void DropHeld(unsigned k) {
        acc_ <<= (k & 63);  // the same for k <= 16; the mask lets the shift take k as it is
        held_ -= k;
    }
    std::uint32_t ReadHeld(unsigned k) {
        const std::uint32_t v = k == 0 ? 0 : Peek16() >> (16 - k);
        DropHeld(k);
        return v;
    }

    // True when more bits were dropped than the range holds (zero bits past its end were used).
    bool Overrun() const { return past_end_bits_ > held_; }

    // Reads a field of k (0..16) bits, first bit most significant.
    std::uint32_t Read(unsigned k) {
        const std::uint32_t v = k == 0 ? 0 : Peek16() >> (16 - k);
        Drop(k);
        return v;
    }

private:
    // Tops the accumulator up to at least 57 bits.
    void Refill() {
        if (pos_ + 8 <= size_) {
            // Fast path: one 8-byte load; the whole bytes that fit are taken. The bits of a byte
            // that only partly fits are the stream's own, and are placed again by the next load.
            std::uint64_t w;
            std::memcpy(&w, data_ + pos_, 8);
            if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
            acc_ |= w >> held_;
            const unsigned take = (63 - held_) >> 3;
            pos_ += take;
            held_ += 8 * take;
            return;
        }
        while (held_ <= 56) {
            if (pos_ < size_) acc_ |= static_cast<std::uint64_t>(data_[pos_++]) << (56 - held_);
            else past_end_bits_ += 8;
            held_ += 8;  // beyond the end: zero bits
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint64_t acc_ = 0;  // unread bits, left-aligned
    unsigned held_ = 0;      // number of valid bits in acc_
    std::uint64_t past_end_bits_ = 0;  // zero bits supplied beyond the range, held or dropped
};

}  // namespace lzh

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

    // The moving parts of the reader, for a loop that keeps them in registers where 8-byte
    // loads stay inside the range: Refill needs no check there, and no zero bits past the end
    // are supplied. From a next below HotEnd() (16 bytes or more left) a refill may load at
    // up to 7 bytes past next. Taken with TakeHot, given back with Resume; the held bits are
    // read as from the reader.
    struct Hot {
        std::uint64_t acc;
        unsigned held;
        const std::uint8_t* next;

        // Tops the bits up to at least 56 with one load and no branch: the same bits as the
        // reader's own refill (the whole bytes that fit are taken).
        void Refill() {
            acc |= LoadBigEndian(next) >> held;
            next += 7 - (held >> 3);  // (63 - held) / 8 whole bytes, for held below 64
            held |= 56;
        }
        std::uint32_t Peek16() const { return static_cast<std::uint32_t>(acc >> 48); }
        template <unsigned K>
        std::uint32_t Peek() const {
            static_assert(K >= 1 && K <= 16);
            return static_cast<std::uint32_t>(acc >> (64 - K));
        }
        std::uint32_t PeekHeld(unsigned k) const { return PeekTop(acc, k); }
        void DropHeld(unsigned k) {
            acc <<= (k & 63);
            held -= k;
        }
        std::uint32_t ReadHeld(unsigned k) {
            const std::uint32_t v = PeekHeld(k);
            DropHeld(k);
            return v;
        }
    };
    Hot TakeHot() const { return {acc_, held_, data_ + pos_}; }
    void Resume(const Hot& hot) {
        acc_ = hot.acc;
        held_ = hot.held;
        pos_ = static_cast<std::size_t>(hot.next - data_);
    }
    // The first next that leaves fewer than 16 bytes; CanTakeHot: the reader's is below it.
    const std::uint8_t* HotEnd() const { return size_ >= 16 ? data_ + size_ - 15 : data_; }
    bool CanTakeHot() const { return pos_ + 16 <= size_; }

    // The next k (0..32) held bits, first bit most significant; 0 for k = 0.
    std::uint32_t PeekHeld(unsigned k) const { return PeekTop(acc_, k); }

    // True when more bits were dropped than the range holds (zero bits past its end were used).
    bool Overrun() const { return past_end_bits_ > held_; }

    // Reads a field of k (0..16) bits, first bit most significant.
    std::uint32_t Read(unsigned k) {
        const std::uint32_t v = k == 0 ? 0 : Peek16() >> (16 - k);
        Drop(k);
        return v;
    }

private:
    static std::uint64_t LoadBigEndian(const std::uint8_t* at) {
        std::uint64_t w;
        std::memcpy(&w, at, 8);
        if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
        return w;
    }
    // The top k (0..32) bits of `acc`, with no shift by 64 for k = 0.
    static std::uint32_t PeekTop(std::uint64_t acc, unsigned k) {
        return static_cast<std::uint32_t>((acc >> 1) >> (63 - k));
    }

    // Tops the accumulator up to at least 56 bits.
    void Refill() {
        if (pos_ + 8 <= size_) {
            // Fast path: one 8-byte load; the whole bytes that fit are taken. The bits of a byte
            // that only partly fits are the stream's own, and are placed again by the next load.
            acc_ |= LoadBigEndian(data_ + pos_) >> held_;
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

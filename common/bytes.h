// Little-endian field access for ROM, stream and picture bytes. Every multi-byte value those
// files carry goes through these helpers, so byte order and bounds are handled in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qm {

using ByteSpan = std::span<const std::uint8_t>;
using MutableByteSpan = std::span<std::uint8_t>;

// Unchecked reads and writes: the caller has already checked that the bytes exist.
inline std::uint16_t LoadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void StoreLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline std::uint16_t LoadBe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// True when [offset, offset + count) lies inside a buffer of `size` bytes (no overflow).
constexpr bool InBounds(std::uint64_t size, std::uint64_t offset, std::uint64_t count) {
    return offset <= size && count <= size - offset;
}

// Checked reads: nothing when the field is not wholly inside the span.
inline std::optional<std::uint8_t> ReadU8(ByteSpan s, std::size_t off) {
    if (!InBounds(s.size(), off, 1)) return std::nullopt;
    return s[off];
}
inline std::optional<std::uint16_t> ReadLe16(ByteSpan s, std::size_t off) {
    if (!InBounds(s.size(), off, 2)) return std::nullopt;
    return LoadLe16(s.data() + off);
}
inline std::optional<std::uint32_t> ReadLe32(ByteSpan s, std::size_t off) {
    if (!InBounds(s.size(), off, 4)) return std::nullopt;
    return LoadLe32(s.data() + off);
}
inline std::optional<std::uint16_t> ReadBe16(ByteSpan s, std::size_t off) {
    if (!InBounds(s.size(), off, 2)) return std::nullopt;
    return LoadBe16(s.data() + off);
}

// Checked writes: false (and nothing written) when the field does not fit.
inline bool WriteLe16(MutableByteSpan s, std::size_t off, std::uint16_t v) {
    if (!InBounds(s.size(), off, 2)) return false;
    StoreLe16(s.data() + off, v);
    return true;
}
inline bool WriteLe32(MutableByteSpan s, std::size_t off, std::uint32_t v) {
    if (!InBounds(s.size(), off, 4)) return false;
    StoreLe32(s.data() + off, v);
    return true;
}

}  // namespace qm

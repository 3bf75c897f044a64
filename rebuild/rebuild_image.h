// Shared helpers of the rebuild steps: bounded access to the new image, the module header in its
// byte form, and the small address rules the steps have in common.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "common/bytes.h"
#include "romlib/rom_image.h"
#include "romlib/rom_layout.h"
#include "romlib/romlib.h"
#include "rebuild/rebuild.h"

namespace rebuild_detail {

// The image being rebuilt when the rebuild holds a new image buffer; null otherwise.
inline RomImage* CurrentWithRom(const RebuildContext& context) {
    RomImage* image = context.image;
    if (image == nullptr || context.romData.empty() || image->romSize == 0) return nullptr;
    return image;
}

// Status for a step called without a usable image.
inline RomStatus NoImageStatus(const RebuildContext& context) {
    return context.image == nullptr ? rom_status::kNoCurrentImage : rom_status::kNoRom;
}

inline qm::MutableByteSpan NewImage(RebuildContext& context) {
    return qm::MutableByteSpan(context.romData.data(), context.romSize);
}

inline bool Fits(const RomImage& image, std::uint64_t offset, std::uint64_t count) {
    return qm::InBounds(image.romSize, offset, count);
}

// Bounded writes into the new image: false (nothing written) when the bytes do not fit.
inline bool PutBytes(RebuildContext& context, std::uint64_t offset, const std::uint8_t* bytes,
                     std::uint64_t count) {
    if (!qm::InBounds(context.romSize, offset, count)) return false;
    if (count != 0) std::memmove(context.romData.data() + offset, bytes, count);
    return true;
}
inline bool FillBytes(RebuildContext& context, std::uint64_t offset, std::uint64_t count,
                      std::uint8_t value) {
    if (!qm::InBounds(context.romSize, offset, count)) return false;
    if (count != 0) std::memset(context.romData.data() + offset, value, count);
    return true;
}
inline bool Put32(RebuildContext& context, std::uint64_t offset, std::uint32_t value) {
    return qm::WriteLe32(NewImage(context), offset, value);
}
inline bool Put16(RebuildContext& context, std::uint64_t offset, std::uint16_t value) {
    return qm::WriteLe16(NewImage(context), offset, value);
}

// A stored body of this type holds a descriptor table the rebuild patches for the body's place.
inline constexpr std::uint8_t kTypeDescriptors = 0x15;

// The text stamp "MM/DD/YY" the boot block carries, as an offset within the top 64 KiB.
inline constexpr std::uint32_t kStampTextOffset = 0xFFF5;
inline constexpr std::uint32_t kStampTextLength = 8;

// File offset of `offset` within the top 64 KiB of the new image, when `count` bytes fit there.
inline std::optional<std::uint32_t> TopOffset(const RomImage& image, std::uint32_t offset,
                                              std::uint32_t count) {
    return RomTopOffset(image.romSize, offset, count);
}

// File offset of a pointer into the new image, when `count` bytes from it lie inside.
inline std::optional<std::uint32_t> OffsetOf(const RebuildContext& context, const std::uint8_t* p,
                                             std::uint32_t count) {
    if (p == nullptr || context.romData.empty()) return std::nullopt;
    const auto base = reinterpret_cast<std::uintptr_t>(context.romData.data());
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    if (at < base || !qm::InBounds(context.romSize, at - base, count)) return std::nullopt;
    return static_cast<std::uint32_t>(at - base);
}

// A fixed address: neither floating (0) nor listed without an address (0xFFFFFFFF).
inline bool IsFixedAddress(std::uint32_t address) {
    return address != 0 && address != 0xFFFFFFFFu;
}

// What a fixed address loses to become a file offset on top of addressBias: with flat links in a
// ROM of at most 1 MiB the address still counts the ROM as ending at 0xFFFFF.
inline std::uint32_t FlatFixedBias(const RomImage& image) {
    return image.flatLinks != 0 && image.romSize <= 0x100000u ? 0x100000u - image.romSize : 0u;
}

// Bias of segmented links: the ROM's last byte sits at linear address 0xFFFFF.
inline std::uint32_t SegmentBias(std::uint32_t romSize) {
    return (0x100000u - romSize) % 0x100000u;
}

inline bool HasBlockName(const ModuleRecord& record) { return record.blockName[0] != '\0'; }

// The 20 header bytes of a record as they go into a ROM.
inline void StoreHeader(std::uint8_t* out, const ModuleHeaderFields& h) {
    using namespace rom_layout;
    qm::StoreLe32(out + kHeaderSizeField, h.size);
    qm::StoreLe32(out + kHeaderChecksum, h.checksum);
    qm::StoreLe32(out + kHeaderLink, h.link);
    qm::StoreLe16(out + kHeaderSize16, h.size16);
    out[kHeaderType] = h.type;
    out[kHeaderFlags] = h.flags;
    qm::StoreLe16(out + kHeaderIdA, h.idA);
    qm::StoreLe16(out + kHeaderIdB, h.idB);
}

// A record's body as `size` bytes of its buffer; nothing when the buffer is shorter.
inline std::optional<std::span<std::uint8_t>> BodyOf(ModuleRecord& record) {
    const std::uint32_t size = record.header.size;
    if (size == 0) return std::span<std::uint8_t>();
    if (record.data.size() < size) return std::nullopt;
    return std::span<std::uint8_t>(record.data.data(), size);
}

// The body module `index` is written with: its record's bytes, or none for the context's blank
// body (written as 0xFF). Nothing when the record holds fewer bytes than its size.
struct WrittenBody {
    const std::uint8_t* bytes;  // null: every byte is 0xFF
    std::uint32_t size;
};
inline std::optional<WrittenBody> BodyToWrite(const RebuildContext& context, std::uint16_t index,
                                              ModuleRecord& record) {
    if (context.blankBody == index) return WrittenBody{nullptr, record.header.size};
    const auto body = BodyOf(record);
    if (!body) return std::nullopt;
    return WrittenBody{body->data(), static_cast<std::uint32_t>(body->size())};
}
// Copies `count` bytes of `body` from byte `from` on to `to`.
inline void CopyBody(const WrittenBody& body, std::uint32_t from, std::uint8_t* to,
                     std::uint32_t count) {
    if (count == 0) return;
    if (body.bytes == nullptr)
        std::memset(to, 0xFF, count);
    else
        std::memcpy(to, body.bytes + from, count);
}

// The 32-bit word sum of bytes (a trailing partial word counts its missing bytes as zero).
inline std::uint32_t WordSum(std::span<const std::uint8_t> bytes) {
    return 0u - RomChecksum32(bytes);
}

// Writes the alias headers of module `index` below its header, whose link field lies at file
// offset `linkOffset`. On the main chain they are entered into it, numbered after the module;
// inside a block they are only written, for the block to link them itself.
RomStatus WriteAliasHeaders(RebuildContext& context, std::uint16_t index, std::uint32_t linkOffset, bool mainChain);

}  // namespace rebuild_detail

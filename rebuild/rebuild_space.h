// What a rebuild would make of a ROM: the largest body a module could have with the rebuild
// still succeeding, and the build stamp the ROM carries. The measure runs real rebuilds on a
// private parse of the bytes, so it is the rebuild's own view; an image it is given is left as
// it was.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/clock.h"
#include "romlib/rom_image.h"

// The largest stored body (as its bytes lie in the ROM: an LZH stream, or the body when kept
// stored) that the first module of `type` can have with a rebuild still succeeding. Nothing
// when the ROM has no such module or does not rebuild as it is.
std::optional<std::uint32_t> RebuildLargestBody(std::span<const std::uint8_t> rom,
                                                std::uint8_t type);

// The build stamp of an image: the date and time the last rebuild wrote in BCD, and the
// "MM/DD/YY" text beside them. Nothing when a field lies outside the ROM or holds no valid
// date and time.
struct RebuildStamp {
    platform::LocalDateTime time;
    std::string text;  // the 8 characters of the text stamp, bytes outside ASCII as '.'
};
std::optional<RebuildStamp> RebuildReadStamp(const RomImage& image);

// How many bytes the stored body of the first module of `type` in `image` could still grow by
// with a rebuild still succeeding: RebuildLargestBody of the image's bytes less the body the
// module stores now. Nothing when that is unknown or the module stores more than it. `image` is
// a parse of its own bytes (as an opened image, or the result of a replace, is): the trials
// start from copies of it rather than from a parse made again.
std::optional<std::uint32_t> RebuildFreeBytes(const RomImage& image, std::uint8_t type);
// The same figure for an image the caller may change, with no copy of its ROM bytes made: they
// are set aside while the trials' copy of the image is made, and are back, at the same address,
// when this returns.
std::optional<std::uint32_t> RebuildFreeBytes(RomImage& image, std::uint8_t type);
// The same figure for an image whose ROM bytes are no longer wanted (they were written out, or
// the image is dropped next): their block becomes the trials' working block, so no fresh ROM-sized
// block is made for them. The image is left without its bytes (romData empty, no signature);
// its tables stay as they were.
std::optional<std::uint32_t> RebuildFreeBytesSpendingBytes(RomImage& image, std::uint8_t type);

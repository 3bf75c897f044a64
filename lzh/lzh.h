// LZH stream codec: an 8-byte header (total size, expanded size), an -lh5- bit stream and one
// trailing zero byte. Not reentrant: encoder and decoder keep module-level state.
#pragma once

#include <cstdint>
#include <span>

// Expands the stream in `source` into `destination`. Reads never go past source.size() (missing
// input reads as zero bits) and writes never go past destination.size(); a corrupt stream gives
// wrong bytes, never an out-of-bounds access. Returns the stream's expanded-size field.
std::uint32_t LzhDecompress(std::span<std::uint8_t> destination,
                            std::span<const std::uint8_t> source);

// Compresses `source` into `destination` and returns the stream's total size. The stream is
// complete when the result is at most source.size() + 8; source.size() + 9 means the encoder gave
// up (the output would not be smaller than the input) and the stream is incomplete. Writes never
// go past destination.size(), which must be at least source.size() + 9.
std::uint32_t LzhCompress(std::span<std::uint8_t> destination,
                          std::span<const std::uint8_t> source);

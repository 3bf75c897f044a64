// Constants of the -lh5- method as the LZH stream uses it.
#pragma once

#include <cstdint>

namespace lzh_ref {
inline constexpr std::uint32_t kHeaderSize = 8;    // total size, expanded size
inline constexpr std::uint32_t kTrailerSize = 1;   // one zero byte
inline constexpr std::uint32_t kOverhead = kHeaderSize + kTrailerSize;  // 9
inline constexpr std::uint32_t kWindowSize = 8192;
inline constexpr std::uint32_t kMinMatch = 3;
inline constexpr std::uint32_t kMaxMatch = 256;
inline constexpr int kNC = 510;  // literal/length alphabet; length = symbol - 253
inline constexpr int kNP = 14;   // position alphabet
inline constexpr int kNT = 19;   // code-length alphabet
inline constexpr int kMaxCodeBits = 16;
inline constexpr int kCountBitsBlock = 16;
inline constexpr int kCountBitsC = 9;
inline constexpr int kCountBitsT = 5;
inline constexpr int kCountBitsP = 4;
}  // namespace lzh_ref

// The lazy parse and the block coding, on several threads for a large input. Internal to lzh/.
#pragma once

#include <cstdint>
#include <span>

#include "lzh/block_coder.h"
#include "lzh/match_finder.h"

namespace lzh {

// Parses `source` into `coder` with exactly the items of MatchFinder::Parse and finishes its
// stream (BlockCoder::Finish). The match finding and the block coding are spread over up to
// `threads` threads (the calling thread is one of them); with one thread, or an input too small
// to split, `finder` parses it alone and the blocks are coded as they fill.
void ParseAndCode(std::span<const std::uint8_t> source, BlockCoder& coder, unsigned threads,
                  MatchFinder& finder);

}  // namespace lzh

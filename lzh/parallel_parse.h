// The lazy parse with its match finding spread over several threads. Internal to lzh/.
#pragma once

#include <cstdint>
#include <span>

#include "lzh/match_finder.h"

namespace lzh {

// Parses `source` into `sink` with exactly the items of MatchFinder::Parse, the match finding
// spread over up to `threads` threads (the calling thread is one of them). With one thread, or
// an input too small to split, `finder` parses it alone, as Parse does.
void ParseOnThreads(std::span<const std::uint8_t> source, ItemSink& sink, unsigned threads,
                    MatchFinder& finder);

}  // namespace lzh

// Reading a picture or ROM file whole: open an existing file (others may read and write it),
// take its size, read it in one go. Each way it can fail is told apart, because the callers
// report each with its own message.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace platform {

enum class FileReadStatus : std::uint8_t {
    kOk,
    kOpenFailed,  // missing, not a regular file, or not readable
    kEmpty,       // length 0
    kTooLarge,    // longer than the limit the caller gave; nothing read
    kReadFailed,  // the read gave fewer bytes than the length
};

// Reads the file into `out` (resized to its length; previous contents dropped). Files longer
// than `maxSize` are not read.
FileReadStatus ReadWholeFile(const char* path, std::vector<std::uint8_t>& out,
                             std::uint64_t maxSize = std::numeric_limits<std::uint32_t>::max());

}  // namespace platform

/*
 * Loads a file into memory by measuring it first and then reading that many bytes in one call.
 * Once the file is open, each outcome sets `status` and runs on to the single fclose, and `out`
 * holds data only for kOk.
 */
#include "platform/file_read.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace platform {

FileReadStatus ReadWholeFile(const char* path, std::vector<std::uint8_t>& out,
                             std::uint64_t maxSize) {
    out.clear();
    if (path == nullptr || *path == '\0') return FileReadStatus::kOpenFailed;
    std::error_code ec;
    // The error_code overload reports failure as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return FileReadStatus::kOpenFailed;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return FileReadStatus::kOpenFailed;

    FileReadStatus status = FileReadStatus::kOk;
    long length = -1;
    // If the seek fails, `length` stays -1 and counts as a read failure.
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        status = FileReadStatus::kReadFailed;
    } else if (length == 0) {
        status = FileReadStatus::kEmpty;
    } else if (static_cast<std::uint64_t>(length) > maxSize) {
        status = FileReadStatus::kTooLarge;
    } else {
        out.assign(static_cast<std::size_t>(length), 0);
        if (std::fread(out.data(), 1, out.size(), file) != out.size()) {
            out.clear();
            status = FileReadStatus::kReadFailed;
        }
    }
    std::fclose(file);
    return status;
}

}  // namespace platform

// File helpers of the ROM library: files are read whole and written through a temporary file
// that then takes the target's name, so a failed or interrupted write never leaves a truncated
// or half-written file behind.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "romlib/romlib.h"
#include "romlib/rom_temp_names.h"

namespace {

// Length of an open file, read position back at its start; false when it cannot be taken.
bool OpenFileLength(std::FILE* file, std::uint64_t* length) {
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(file);
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
    *length = static_cast<std::uint64_t>(end);
    return true;
}

// Size of an open file, or nothing when it cannot be taken or does not fit 32 bits.
bool OpenFileSize(std::FILE* file, std::uint32_t* size) {
    std::uint64_t length = 0;
    if (!OpenFileLength(file, &length) || length > std::numeric_limits<std::uint32_t>::max())
        return false;
    *size = static_cast<std::uint32_t>(length);
    return true;
}

// Opens an existing regular file for reading; null for folders and anything that is not a file.
// The open itself does not wait: a pipe without a writer or a device would block a plain open,
// so the file is opened non-blocking and taken only once it shows as a regular file (then the
// flag is cleared again).
std::FILE* OpenForReading(const char* path) {
    if (path == nullptr || *path == '\0') return nullptr;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) ::close(fd);
    return file;
}

// A name beside `target` that no file has yet; the file is created exclusively ("x"), open for
// reading too, so that it can be mapped. The name is listed for removal by an interrupting
// signal from before the file exists (romlib/rom_temp_names.h).
std::FILE* CreateTemporaryBeside(const std::filesystem::path& target, std::string* tempPath) {
    static std::mt19937_64 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".qmtmp-%016llx",
                      static_cast<unsigned long long>(rng()));
        std::filesystem::path candidate = target;
        candidate += suffix;
        std::FILE* file = nullptr;
        RomWithoutInterruption([&] {
            RomRemoveOnSignal(candidate.string());
            file = std::fopen(candidate.c_str(), "w+bx");
            if (file == nullptr) RomKeepOnSignal(candidate.string());
        });
        if (file != nullptr) {
            *tempPath = candidate.string();
            return file;
        }
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec)) return nullptr;  // folder missing or denied
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> RomWritePath(const char* path) {
    if (path == nullptr) return std::nullopt;
    std::filesystem::path link(path);
    std::error_code ec;
    for (int hops = 0; hops < 40; ++hops) {
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(link, ec)))
            return link.string();
        const std::filesystem::path to = std::filesystem::read_symlink(link, ec);
        if (ec) return std::nullopt;
        link = to.is_absolute() ? to : link.parent_path() / to;
    }
    return std::nullopt;
}


std::uint32_t RomFileSize(const char* path) {
    std::FILE* file = OpenForReading(path);
    if (file == nullptr) return 0;
    std::uint32_t size = 0;
    if (!OpenFileSize(file, &size)) size = 0;
    std::fclose(file);
    return size;
}

std::optional<std::uint64_t> RomFileLength(const char* path) {
    if (path == nullptr || *path == '\0') return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const std::uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return static_cast<std::uint64_t>(length);
}

namespace {

// Reads a whole regular file into the room `make` gives for its length (null: no memory).
RomFileRead ReadWhole(const char* path, std::uint64_t maxSize,
                      const std::function<std::uint8_t*(std::size_t)>& make) {
    std::FILE* file = OpenForReading(path);
    if (file == nullptr) return RomFileRead::kOpenFailed;
    RomFileRead result = RomFileRead::kOk;
    std::uint64_t length = 0;
    if (!OpenFileLength(file, &length)) {
        result = RomFileRead::kReadFailed;
    } else if (length == 0) {
        result = RomFileRead::kEmpty;
    } else if (length > maxSize) {
        result = RomFileRead::kTooLarge;
    } else {
        const auto size = static_cast<std::size_t>(length);
        std::uint8_t* room = make(size);
        if (room == nullptr || std::fread(room, 1, size, file) != size)
            result = RomFileRead::kReadFailed;
    }
    std::fclose(file);
    return result;
}

}  // namespace

RomFileRead RomReadWholeFile(const char* path, std::vector<std::uint8_t>& out,
                             std::uint64_t maxSize) {
    out.clear();
    const RomFileRead result = ReadWhole(path, maxSize, [&](std::size_t size) {
        out.assign(size, 0);
        return out.data();
    });
    if (result != RomFileRead::kOk) out.clear();
    return result;
}

RomFileRead RomReadWholeFile(const char* path, RomPageBlock& out, std::uint64_t maxSize) {
    out.Reset();
    const RomFileRead result = ReadWhole(path, maxSize, [&](std::size_t size) {
        return out.Allocate(size, true) ? out.Bytes().data() : nullptr;
    });
    if (result != RomFileRead::kOk) out.Reset();
    return result;
}

RomPageBlock::~RomPageBlock() { Reset(); }

RomPageBlock::RomPageBlock(RomPageBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

RomPageBlock& RomPageBlock::operator=(RomPageBlock&& other) noexcept {
    if (this != &other) {
        Reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

namespace {

// Anonymous private pages, all zero; null when the system gives none.
std::uint8_t* MapZeroPages(std::size_t size, bool populate) {
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0), -1, 0);
    return map == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(map);
}

}  // namespace

bool RomPageBlock::Allocate(std::size_t size, bool populate) {
    Reset();
    if (size == 0) return true;
    data_ = MapZeroPages(size, populate);
    if (data_ == nullptr) return false;
    size_ = size;
    return true;
}

void RomPageBlock::Reset() {
    if (data_ != nullptr) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

std::size_t RomReadFileHead(const char* path, std::span<std::uint8_t> out) {
    std::FILE* file = OpenForReading(path);
    if (file == nullptr) return 0;
    const std::size_t got = std::fread(out.data(), 1, out.size(), file);
    std::fclose(file);
    return got;
}

namespace {

// A write in progress: the file it ends as (a link's destination) and the temporary file that
// gets the bytes: an unnamed one in the target's folder where the file system gives one
// (O_TMPFILE; a kill then leaves nothing), else a named one beside the target, listed for
// removal by an interrupting signal.
struct PendingWrite {
    std::filesystem::path target;
    bool replace = true;
    bool unnamed = false;
    std::string tempPath;  // the named temporary file (empty for an unnamed one)
    std::FILE* file = nullptr;
};

// A named temporary file beside the target, listed for removal by a signal.
bool OpenNamedTemporary(PendingWrite* write) {
    write->file = CreateTemporaryBeside(write->target, &write->tempPath);
    return write->file != nullptr;
}

void RemoveNamedTemporary(PendingWrite& write) {
    if (write.tempPath.empty()) return;
    RomWithoutInterruption([&] {
        ::unlink(write.tempPath.c_str());
        RomKeepOnSignal(write.tempPath);
    });
    write.tempPath.clear();
}

RomStatus BeginWrite(const char* path, bool replace, PendingWrite* write) {
    if (path == nullptr || *path == '\0') return rom_status::kFileOpen;
    write->target = path;
    write->replace = replace;
    std::error_code ec;
    // Only a regular file is replaced: a folder, device or pipe would be renamed over. A link
    // to a file is written through, so the link stays and its file gets the bytes.
    const auto existing = std::filesystem::status(write->target, ec);
    if (std::filesystem::exists(existing) && !std::filesystem::is_regular_file(existing))
        return rom_status::kFileOpen;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(write->target, ec))) {
        // A dangling link is written through too: the file appears where the link points.
        const auto resolved = RomWritePath(path);
        if (!resolved) return rom_status::kFileOpen;
        write->target = *resolved;
    }
    if (!replace && std::filesystem::exists(std::filesystem::symlink_status(write->target, ec)))
        return rom_status::kFileExists;
    std::filesystem::path folder = write->target.parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
        write->file = ::fdopen(fd, "w+b");
        if (write->file == nullptr) {
            ::close(fd);
            return rom_status::kFileOpen;
        }
        write->unnamed = true;
        return rom_status::kOk;
    }
    return OpenNamedTemporary(write) ? rom_status::kOk : rom_status::kFileOpen;
}

// Gives the finished temporary file the target's name: moved over it with `replace`, otherwise
// only when no file has that name (the kernel checks, so one that appears meanwhile is never
// overwritten). False with errno set when it did not happen.
bool Publish(PendingWrite& write) {
    const char* target = write.target.c_str();
    if (write.unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(::fileno(write.file));
        if (!write.replace)
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target, AT_SYMLINK_FOLLOW) == 0;
        // A file is replaced by a rename only: the unnamed file gets a name beside the target
        // for the instant between the link and the rename.
        static std::mt19937_64 rng{std::random_device{}()};
        for (int attempt = 0; attempt < 16 && write.tempPath.empty(); ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".qmtmp-%016llx",
                          static_cast<unsigned long long>(rng()));
            std::string candidate = write.target.string() + suffix;
            RomRemoveOnSignal(candidate);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                write.tempPath = candidate;
                break;
            }
            const int code = errno;
            RomKeepOnSignal(candidate);
            if (code != EEXIST) {
                errno = code;
                return false;
            }
        }
        if (write.tempPath.empty()) return false;
    }
    bool moved = false;
    if (write.replace) {
        moved = ::rename(write.tempPath.c_str(), target) == 0;
    } else {
#ifdef __EMSCRIPTEN__
        // The browser page's in-memory file system has neither RENAME_NOREPLACE nor hard links,
        // and nothing but the page writes to it: a look before the rename is enough there.
        struct stat existing {};
        if (::lstat(target, &existing) == 0)
            errno = EEXIST;
        else
            moved = ::rename(write.tempPath.c_str(), target) == 0;
#else
        moved = ::renameat2(AT_FDCWD, write.tempPath.c_str(), AT_FDCWD, target, RENAME_NOREPLACE) == 0;
        if (!moved && (errno == EINVAL || errno == ENOSYS)) {
            // File systems without RENAME_NOREPLACE: a hard link fails on an existing name too.
            moved = ::link(write.tempPath.c_str(), target) == 0;
            if (moved) ::unlink(write.tempPath.c_str());
        }
#endif
    }
    const int code = errno;
    if (moved) {
        RomKeepOnSignal(write.tempPath);
        write.tempPath.clear();
    }
    errno = code;
    return moved;
}

// Publishes the temporary file when every byte went in (`complete`), with the permissions of
// the file it replaces; otherwise (and when that fails) removes it.
RomStatus FinishWrite(PendingWrite& write, bool complete) {
    // A failed flush means bytes did not reach the file: a short write.
    const bool flushed = std::fflush(write.file) == 0 && !std::ferror(write.file);
    RomStatus status = rom_status::kOk;
    if (!complete || !flushed) {
        status = rom_status::kFileShortWrite;
    } else {
        // Keep the permissions of a file that is being replaced.
        struct stat old {};
        if (write.replace && ::stat(write.target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(::fileno(write.file), old.st_mode & 07777);
        // The temporary file's names come and go with signals held back, so that one arriving
        // on any thread finds every name it must remove.
        bool published = false;
        int code = 0;
        // The file being replaced is held open across the rename, so that freeing its blocks
        // happens at the close below, after the temporary name is gone, not inside the rename.
        const int replaced = write.replace ? ::open(write.target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        RomWithoutInterruption([&] {
            published = Publish(write);
            code = errno;
        });
        if (replaced >= 0) ::close(replaced);
        if (!published)
            status = code == EEXIST && !write.replace ? rom_status::kFileExists : rom_status::kFileOpen;
    }
    const bool closed = std::fclose(write.file) == 0;
    write.file = nullptr;
    RemoveNamedTemporary(write);
    if (status == rom_status::kOk && !closed) return rom_status::kFileShortWrite;
    return status;
}

}  // namespace

RomStatus RomWriteFile(const char* path, const std::uint8_t* data, std::uint32_t size,
                       bool replace) {
    if (data == nullptr && size != 0) return rom_status::kFileShortWrite;
    // One piece: the file's blocks reserved first, as for any file written in pieces.
    return RomWriteFileInPieces(
        path, size,
        [&](const RomPieceWriter& write) { return size == 0 || write({data, size}); }, replace);
}

RomStatus RomWriteFileInPieces(const char* path, std::uint32_t size,
                               const std::function<bool(const RomPieceWriter&)>& produce,
                               bool replace) {
    PendingWrite write;
    const RomStatus begun = BeginWrite(path, replace, &write);
    if (begun != rom_status::kOk) return begun;
    const int fd = ::fileno(write.file);
    // The file's blocks are reserved before the bytes come (where the file system can; else
    // they are allocated as written): a full disk ends the write before anything is produced,
    // and ext4 does not write a renamed file's data back to disk at the rename, as it does for
    // a file whose blocks are still to be allocated when it replaces another.
#ifndef __EMSCRIPTEN__  // the browser page's files are in memory: nothing to reserve there
    if (size != 0 && ::fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0 &&
        (errno == ENOSPC || errno == EDQUOT))
        return FinishWrite(write, false);
#endif
    // Straight to the file, past the stream's buffer (which stays empty): each piece is one
    // write into the page cache.
    std::uint64_t written = 0;
    bool failed = false;
    const RomPieceWriter writer = [&](std::span<const std::uint8_t> piece) {
        failed = failed || piece.size() > size - written;
        for (std::size_t at = 0; !failed && at < piece.size();) {
            const ssize_t n = ::write(fd, piece.data() + at, piece.size() - at);
            if (n > 0) at += static_cast<std::size_t>(n);
            else failed = !(n < 0 && errno == EINTR);
        }
        if (!failed) written += piece.size();
        return !failed;
    };
    const bool produced = produce(writer);
    return FinishWrite(write, produced && !failed && written == size);
}

void RomPackBcd(std::string_view text, std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const std::size_t index = i / 2;
        if (index >= out.size()) return;
        const auto high = static_cast<std::uint8_t>((text[i] & 0x0F) << 4);
        // An odd-length text ends on the terminator, whose low half is 0.
        const auto low = static_cast<std::uint8_t>(i + 1 < text.size() ? text[i + 1] & 0x0F : 0);
        out[index] = static_cast<std::uint8_t>(high | low);
    }
}

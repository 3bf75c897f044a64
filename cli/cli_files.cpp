#include "cli/cli_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "romlib/romlib.h"
#include "romlib/rom_temp_names.h"

namespace cli {
namespace {

std::string ErrnoText(int code) { return std::strerror(code); }

// Why `path` does not open for reading (an errno value); 0 when it does open.
int OpenErrno(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

// The report of a write that failed, with the folder's problem when it has one.
std::string WriteFailure(const std::string& path) {
    const auto problem = FolderProblem(path);
    return path + ": cannot write the file" + (problem ? " (" + *problem + ")" : std::string());
}

// The private folder: made on first use, removed at exit.
struct PrivateFolderHolder {
    std::string path;
    ~PrivateFolderHolder() {
        if (path.empty()) return;
        RomWithoutInterruption([&] {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
            RomKeepOnSignal(path);
        });
    }
};

PrivateFolderHolder& Holder() {
    static PrivateFolderHolder holder;
    return holder;
}

}  // namespace

const std::string& PrivateFolder() {
    PrivateFolderHolder& holder = Holder();
    if (holder.path.empty()) {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "quilmark-cli.XXXXXX").string();
        if (!ec) {
            RomWithoutInterruption([&] {
                if (::mkdtemp(pattern.data()) == nullptr) return;
                holder.path = pattern;
                RomRemoveOnSignal(holder.path);
            });
        }
    }
    return holder.path;
}

std::string PrivateFile(const std::string& name) {
    const std::string& folder = PrivateFolder();
    if (folder.empty()) return {};
    std::string path = folder + "/" + name;
    RomRemoveOnSignal(path);
    return path;
}

namespace {

// Standard input's copy: a memory file, open for the life of the program.
struct StandardInputCopy {
    int fd = -1;
    std::string path;
    ~StandardInputCopy() {
        if (fd >= 0) ::close(fd);
    }
};

StandardInputCopy& StdinCopy() {
    static StandardInputCopy copy;
    return copy;
}

std::string MiB(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

std::optional<std::string> InputFile(const std::string& path, std::uint64_t limit,
                                     std::string* error) {
    if (path != "-") {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            if (S_ISREG(st.st_mode)) return path;
            *error = path + ": not a regular file";
            return std::nullopt;
        }
        if (errno == ELOOP || errno == ENAMETOOLONG) {
            *error = path + ": " + ErrnoText(errno);
            return std::nullopt;
        }
        return path;  // a missing or unreadable file is reported by whoever reads it
    }
    StandardInputCopy& copy = StdinCopy();
    if (copy.fd >= 0) return copy.path;
    const int fd = ::memfd_create("quilmark-cli-stdin", MFD_CLOEXEC);
    if (fd < 0) {
        *error = "-: standard input cannot be held in memory: " + ErrnoText(errno);
        return std::nullopt;
    }
    // Never more than one byte past the limit is taken from the pipe: each read asks for at
    // most what is left of limit + 1.
    const auto fail = [&](std::string why) {
        *error = std::move(why);
        ::close(fd);
        return std::nullopt;
    };
    std::uint8_t chunk[65536];
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, limit + 1 - total));
        const ssize_t n = ::read(STDIN_FILENO, chunk, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("-: standard input: " + ErrnoText(errno));
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > limit)
            return fail("-: standard input holds more than " + MiB(limit) +
                        ", the most this command takes; not read further");
        for (ssize_t at = 0; at < n;) {
            const ssize_t w = ::write(fd, chunk + at, static_cast<std::size_t>(n - at));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return fail("-: standard input cannot be held in memory: " + ErrnoText(errno));
            at += w;
        }
    }
    copy.fd = fd;
    copy.path = "/proc/self/fd/" + std::to_string(fd);
    return copy.path;
}

std::string ShownName(const std::string& file) {
    const StandardInputCopy& copy = StdinCopy();
    return copy.fd >= 0 && file == copy.path ? std::string("-") : file;
}

std::vector<std::uint8_t> ReadFileHead(const std::string& path, std::size_t count) {
    std::vector<std::uint8_t> head(count);
    head.resize(RomReadFileHead(path.c_str(), head));
    return head;
}

std::string OpenProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ", " + ErrnoText(errno);
    if (!S_ISREG(st.st_mode)) return ", not a regular file";
    const int code = OpenErrno(path);
    return code != 0 ? ", " + ErrnoText(code) : std::string();
}

namespace {

// True for a whole file read; else false with the reason in `error`.
bool ReadDone(RomFileRead result, const std::string& file, std::string* error) {
    const std::string path = ShownName(file);
    switch (result) {
        case RomFileRead::kOk:
            return true;
        case RomFileRead::kEmpty:
            return true;  // an empty file is read as no bytes; each command decides
        case RomFileRead::kOpenFailed:
            *error = OpenErrno(file) != 0 ? path + ": " + ErrnoText(OpenErrno(file))
                                          : path + ": not a regular file";
            return false;
        case RomFileRead::kTooLarge:
            *error = path + ": file larger than 4 GiB";
            return false;
        case RomFileRead::kReadFailed:
            break;
    }
    *error = path + ": read error";
    return false;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
    return ReadDone(RomReadWholeFile(path.c_str(), *bytes), path, error);
}

bool ReadFileBytes(const std::string& path, RomPageBlock* bytes, std::string* error) {
    return ReadDone(RomReadWholeFile(path.c_str(), *bytes), path, error);
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::optional<std::string> FolderProblem(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    const auto status = std::filesystem::status(folder, ec);
    // Built by appending: GCC 12 gives a false -Wrestrict alarm on "literal" + string here.
    std::string problem;
    if (!std::filesystem::exists(status)) {
        problem.append("folder '").append(folder.string()).append("' does not exist");
    } else if (!std::filesystem::is_directory(status)) {
        problem.append("'").append(folder.string()).append("' is not a folder");
    } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        const std::string reason = ErrnoText(errno);
        problem.append("cannot create a file in folder '").append(folder.string());
        problem.append("': ").append(reason);
    } else {
        return std::nullopt;
    }
    return problem;
}

std::string WriteTarget(const std::string& path) {
    // A link, live or dangling, is written through; a loop of links is left to fail as itself.
    return RomWritePath(path.c_str()).value_or(path);
}

namespace {

// WriteOutputFile with the bytes put into a file by `write` (a ROM library writer that goes
// through a temporary file of its own, unnamed where the file system allows, and keeps the
// permissions of a file it replaces).
bool WriteOutputWith(const std::string& path, std::uint64_t size, bool replace,
                     const std::function<RomStatus(const char*, bool)>& write, std::string* error) {
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        *error = path + ": output larger than 4 GiB";
        return false;
    }
    const RomStatus status = write(path.c_str(), replace);
    if (status == rom_status::kOk) return true;
    *error = status == rom_status::kFileExists ? path + ": file exists (use --force to replace it)"
                                               : WriteFailure(path);
    return false;
}

}  // namespace

bool WriteOutputFile(const std::string& path, std::span<const std::uint8_t> bytes, bool replace,
                     std::string* error) {
    return WriteOutputWith(
        path, bytes.size(), replace,
        [&](const char* file, bool replacing) {
            return RomWriteFile(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                replacing);
        },
        error);
}

bool WriteOutputFileInPieces(const std::string& path, std::uint32_t size, bool replace,
                             const std::function<bool(const RomPieceWriter&)>& produce,
                             std::string* error) {
    return WriteOutputWith(
        path, size, replace,
        [&](const char* file, bool replacing) {
            return RomWriteFileInPieces(file, size, produce, replacing);
        },
        error);
}

bool WriteStandardOutput(std::span<const std::uint8_t> bytes, std::string* error) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
        std::fflush(stdout) == 0)
        return true;
    *error = std::string("standard output: ") + ErrnoText(errno);
    return false;
}

}  // namespace cli

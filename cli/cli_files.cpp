#include "cli/cli_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

#include "romlib/romlib.h"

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
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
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
        if (!ec && ::mkdtemp(pattern.data()) != nullptr) holder.path = pattern;
    }
    return holder.path;
}

std::optional<std::string> InputFile(const std::string& path, std::string* error) {
    if (path != "-") return path;
    static std::optional<std::string> copy;
    if (copy) return copy;
    const std::string& folder = PrivateFolder();
    if (folder.empty()) {
        *error = "standard input: cannot make a temporary folder";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (n < sizeof chunk) break;
        if (bytes.size() > std::numeric_limits<std::uint32_t>::max() - sizeof chunk) {
            *error = "standard input: larger than 4 GiB";
            return std::nullopt;
        }
    }
    if (std::ferror(stdin)) {
        *error = std::string("standard input: ") + ErrnoText(errno);
        return std::nullopt;
    }
    const std::string file = folder + "/stdin";
    if (RomWriteFile(file.c_str(), bytes.data(), static_cast<std::uint32_t>(bytes.size())) !=
        rom_status::kOk) {
        *error = "standard input: cannot keep a copy in " + folder;
        return std::nullopt;
    }
    copy = file;
    return copy;
}

namespace {

// True for a whole file read; else false with the reason in `error`.
bool ReadDone(RomFileRead result, const std::string& path, std::string* error) {
    switch (result) {
        case RomFileRead::kOk:
            return true;
        case RomFileRead::kEmpty:
            return true;  // an empty file is read as no bytes; each command decides
        case RomFileRead::kOpenFailed:
            *error = OpenErrno(path) != 0 ? path + ": " + ErrnoText(OpenErrno(path))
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

std::string TemporaryPathBeside(const std::string& path) {
    static std::mt19937_64 rng{std::random_device{}()};
    for (;;) {
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, ".qmcli-%016llx.tmp",
                      static_cast<unsigned long long>(rng()));
        std::string candidate = path + suffix;
        if (!PathExists(candidate)) return candidate;
    }
}

bool PublishFile(const std::string& temp, const std::string& path, bool replace,
                 std::string* error) {
    std::error_code ec;
    if (replace) {
        std::filesystem::rename(temp, path, ec);
        if (!ec) return true;
        *error = path + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    // Publish without replacing, atomically: the kernel refuses when the target exists, so a
    // file that appears between any check and the move is still never overwritten.
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int code = errno;
    if (code == EINVAL || code == ENOSYS) {
        // File systems without RENAME_NOREPLACE: a hard link fails on an existing name too.
        if (::link(temp.c_str(), path.c_str()) == 0) {
            std::filesystem::remove(temp, ec);
            return true;
        }
        code = errno;
    }
    *error = code == EEXIST ? path + ": file exists (use --force to replace it)"
                            : path + ": " + ErrnoText(code);
    std::filesystem::remove(temp, ec);
    return false;
}

namespace {

// WriteOutputFile with the bytes put into a file by `write` (a ROM library writer that goes
// through a temporary file of its own and keeps the permissions of a file it replaces).
bool WriteOutputWith(const std::string& path, std::uint64_t size, bool replace,
                     const std::function<RomStatus(const char*)>& write, std::string* error) {
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        *error = path + ": output larger than 4 GiB";
        return false;
    }
    if (replace) {
        if (write(path.c_str()) == rom_status::kOk) return true;
        *error = WriteFailure(path);
        return false;
    }
    if (PathExists(path)) {
        *error = path + ": file exists (use --force to replace it)";
        return false;
    }
    const std::string temp = TemporaryPathBeside(path);
    if (write(temp.c_str()) != rom_status::kOk) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        *error = WriteFailure(path);
        return false;
    }
    return PublishFile(temp, path, false, error);
}

}  // namespace

bool WriteOutputFile(const std::string& path, std::span<const std::uint8_t> bytes, bool replace,
                     std::string* error) {
    return WriteOutputWith(
        path, bytes.size(), replace,
        [&](const char* file) {
            return RomWriteFile(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        },
        error);
}

bool WriteOutputFileInPieces(const std::string& path, std::uint32_t size, bool replace,
                             const std::function<bool(const RomPieceWriter&)>& produce,
                             std::string* error) {
    return WriteOutputWith(
        path, size, replace,
        [&](const char* file) { return RomWriteFileInPieces(file, size, produce); }, error);
}

bool WriteStandardOutput(std::span<const std::uint8_t> bytes, std::string* error) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
        std::fflush(stdout) == 0)
        return true;
    *error = std::string("standard output: ") + ErrnoText(errno);
    return false;
}

}  // namespace cli

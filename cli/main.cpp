#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#endif
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
namespace {

// Grows the heap once by `size` bytes, which it keeps (see M_TRIM_THRESHOLD), and asks for
// transparent huge pages in the whole 2 MiB pages of them. The ROM-sized buffers a replace
// works in (the ROM, the rebuilt image, the trials' new image and body) then come into memory
// 2 MiB at a time instead of a page fault for every 4 KiB. Nothing is touched here: a command
// that needs little memory pays one brk and one madvise. Where the kernel has no huge pages
// for it (or they are off), the hint does nothing.
void ReserveHeap(std::size_t size) {
    constexpr std::uintptr_t kHugePage = 2u << 20;
    void* const block = std::malloc(size);
    if (block == nullptr) return;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t start = (at + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (at + size) & ~(kHugePage - 1);
    std::free(block);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // A replace allocates and frees several ROM-sized buffers in turn (the ROM, its copy, the
    // rebuilt image, its re-parse). Kept in the heap instead of handed back to the kernel at
    // every free, they are reused without a page fault for each of their pages.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#if !defined(__SANITIZE_ADDRESS__)
    ReserveHeap(16u << 20);
#endif
#endif
    int result = cli::kExitFailed;
    // Whatever a command throws ends it with one line and exit 1, never an abort.
    try {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        result = cli::RunCli(args);
    } catch (const std::bad_alloc&) {
        cli::Error("out of memory; nothing written");
    } catch (const std::exception& e) {
        cli::Error(std::string("unexpected error: ") + e.what() + "; nothing written");
    } catch (...) {
        cli::Error("unexpected error; nothing written");
    }
    // A listing that did not reach its reader (a full disk, a closed pipe) is a failure, not a
    // success with part of the text.
    const bool flushed = std::fflush(stdout) == 0;
    const int code = errno;
    if (!flushed || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: standard output: %s\n", cli::kProgram,
                     flushed ? "write error" : std::strerror(code));
        if (result == cli::kExitOk) result = cli::kExitFailed;
    }
    return result;
}

#include "tests/support/memory_limit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#define QM_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_TEST_ASAN 1
#endif
#endif

#ifdef QM_TEST_ASAN
// A block above 1 GiB is refused (null) rather than reserved and touched, so a size taken from
// damaged input shows as a failed allocation.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=1024:allocator_may_return_null=1";
}
#endif

namespace qmtest {
namespace {

// Bytes of address space the process uses now (first field of /proc/self/statm, in pages).
std::uint64_t AddressSpaceNow() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

bool UnderAddressSanitizer() {
#ifdef QM_TEST_ASAN
    return true;
#else
    return false;
#endif
}

bool RunWithMemoryLimit(std::uint64_t limitBytes, const std::function<bool()>& work) {
    if (UnderAddressSanitizer()) return work();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // One reading for both values: a second one can come out larger, and a soft limit
        // above the hard one is refused.
        const rlim_t cap = AddressSpaceNow() + limitBytes;
        const rlimit limit{cap, cap};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ShellMemoryLimit(std::uint64_t limitBytes) {
    if (UnderAddressSanitizer()) return "";
    return "ulimit -v " + std::to_string(limitBytes / 1024) + "; ";
}

bool MakeSparseFile(const std::string& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    return ::close(fd) == 0 && ok;
}

}  // namespace qmtest

// Running a piece of work that must not allocate much, so that a regression fails a test
// instead of exhausting the machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qmtest {

// True when this program is built with AddressSanitizer, which reserves terabytes of address
// space, so an address-space limit cannot be set; its allocator then refuses blocks above 1 GiB
// instead (set in memory_limit.cpp) and the work runs in the process itself.
bool UnderAddressSanitizer();

// Runs `work` in a child process whose address space may grow by at most `limitBytes` beyond
// what it had at the fork (under AddressSanitizer: in this process, without a limit). True when
// `work` returned true; false when it returned false or the child died (for instance for want
// of memory).
bool RunWithMemoryLimit(std::uint64_t limitBytes, const std::function<bool()>& work);

// The shell words that put the same kind of limit on a command line (empty under
// AddressSanitizer): "ulimit -v N; ".
std::string ShellMemoryLimit(std::uint64_t limitBytes);

// A file of `size` bytes that holds no data (sparse): for inputs far larger than memory.
bool MakeSparseFile(const std::string& path, std::uint64_t size);

}  // namespace qmtest

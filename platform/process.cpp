/*
 * Restricts the process to the processors of a bit mask, through a replaceable function pointer
 * or, while that is null, through the Linux scheduler calls. SetAffinityFunction returns the old
 * pointer so that a caller can restore it.
 */
#include "platform/process.h"

#include <sched.h>
#include <unistd.h>

#include <dirent.h>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

bool SystemSetAffinity(std::uint64_t mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Mask 5 (binary 101) selects processors 0 and 2; the bound of 64 keeps the shift within the
    // mask's width.
    for (int cpu = 0; cpu < 64 && cpu < CPU_SETSIZE; ++cpu)
        if ((mask >> cpu) & 1u) CPU_SET(static_cast<std::size_t>(cpu), &set);
    // Linux sets the affinity of one thread; every thread of the process gets it, as the
    // process-wide Windows call does.
    bool ok = true;
    bool any = false;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') continue;
            const long tid = std::strtol(entry->d_name, nullptr, 10);
            if (tid <= 0) continue;
            any = true;
            if (sched_setaffinity(static_cast<pid_t>(tid), sizeof set, &set) != 0) ok = false;
        }
        closedir(tasks);
    }
    // Without a single thread listed in /proc, the call falls back to id 0, which is the calling
    // thread.
    if (!any) ok = sched_setaffinity(0, sizeof set, &set) == 0;
    return ok;
}

AffinityFunction g_affinity = nullptr;

}  // namespace

bool SetProcessAffinityMask(std::uint64_t mask) {
    // An empty mask is refused before either function sees it.
    if (mask == 0) return false;
    return g_affinity != nullptr ? g_affinity(mask) : SystemSetAffinity(mask);
}

AffinityFunction SetAffinityFunction(AffinityFunction function) {
    const AffinityFunction previous = g_affinity;
    g_affinity = function;
    return previous;
}

void Enable3dControls() {}

}  // namespace platform

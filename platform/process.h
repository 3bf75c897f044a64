// The process's processor affinity and the controls' look.
#pragma once

#include <cstdint>

namespace platform {

// Keeps the process on the processors whose bits are set in `mask` (bit n = processor n), all
// of its threads. False when the system refuses (for example when none of them is available to
// the process); the process then runs where it ran.
bool SetProcessAffinityMask(std::uint64_t mask);

// Replaces the system call behind SetProcessAffinityMask (tests record the mask instead of
// pinning the test process); null puts the system call back. Returns the previous one.
using AffinityFunction = bool (*)(std::uint64_t mask);
AffinityFunction SetAffinityFunction(AffinityFunction function);

// The three-dimensional look of dialog controls. Qt's widget styles draw raised buttons and
// sunken edits themselves, so there is nothing to switch on.
void Enable3dControls();

}  // namespace platform

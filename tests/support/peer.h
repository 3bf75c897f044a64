// Peer programs (lhasa, PIL, ...) judge our output with code written apart from it. Where a peer
// is missing a test is skipped on a developer's machine, but fails when the CI variable is set:
// CI must never pass without the peers having looked.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace qmtest {

inline bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

}  // namespace qmtest

// In a test body or SetUp: ends the test unless `available`; a failure under CI, else a skip.
#define QM_REQUIRE_PEER(available, what)                                             \
    do {                                                                             \
        if (!(available)) {                                                          \
            if (::qmtest::InCi()) FAIL() << (what) << " is missing and CI is set";    \
            GTEST_SKIP() << (what) << " is not installed";                           \
        }                                                                            \
    } while (false)

#!/usr/bin/env bash
# Builds and runs every test twice: a Release tree (build/) and an AddressSanitizer +
# UndefinedBehaviorSanitizer tree (build-asan/), both strict (every warning, -Wshadow and
# -Wconversion included, is an error). Fails on any failing test, sanitizer report or leak.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUILMARK_BUILD_TESTS=ON -DQUILMARK_STRICT=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILMARK_SANITIZE=ON -DQUILMARK_BUILD_TESTS=ON \
  -DQUILMARK_STRICT=ON \
  -DQUILMARK_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$jobs")

#!/usr/bin/env bash
# Builds and runs every test twice: a Release tree (build/) and an AddressSanitizer +
# UndefinedBehaviorSanitizer tree (build-asan/), both strict (every warning, -Wshadow and
# -Wconversion included, is an error). Fails on any failing test, sanitizer report or leak.
# Both trees run even when the first fails; one summary line per tree comes last.
# QM_JOBS sets how many compile and test jobs run at once (default: every CPU).
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || { echo "test: scripts/setup.sh failed" >&2; exit 1; }

jobs=${QM_JOBS:-$(nproc 2>/dev/null || echo 2)}
summaries=()
failed_trees=0
all_passed=0
all_failed=0

# run_tree NAME DIR CMAKE_ARGS...: configures, builds and tests one tree, and adds its summary.
run_tree() {
  local name=$1 dir=$2
  shift 2
  local log="$dir/ctest-summary.log"
  if ! cmake -S . -B "$dir" "$@" >/dev/null; then
    summaries+=("$name: configure failed")
    failed_trees=$((failed_trees + 1))
    return
  fi
  if ! cmake --build "$dir" -j "$jobs"; then
    summaries+=("$name: build failed")
    failed_trees=$((failed_trees + 1))
    return
  fi
  local rc=0
  (cd "$dir" && ctest --output-on-failure -j "$jobs") 2>&1 | tee "$log" || rc=$?
  local total failedCount names
  total=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\2/p' "$log" | tail -1)
  failedCount=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  names=$(sed -n '/The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' | paste -sd' ' -)
  if [ -z "$total" ]; then
    summaries+=("$name: no test summary (ctest exit $rc)")
    failed_trees=$((failed_trees + 1))
    return
  fi
  all_passed=$((all_passed + total - failedCount))
  all_failed=$((all_failed + failedCount))
  if [ "$rc" -ne 0 ] || [ "$failedCount" -ne 0 ]; then
    summaries+=("$name: $((total - failedCount)) passed, $failedCount failed: ${names:-ctest exit $rc}")
    failed_trees=$((failed_trees + 1))
  else
    summaries+=("$name: $total passed, 0 failed")
  fi
}

# The browser page and the npm packages of its test (cached under out/web). The core, the
# picture layer and the controller are compiled to WebAssembly there too: a failed build counts
# as a failed tree (the Release tree's web test then finds no page).
if ! QM_WEB_JOBS=$jobs scripts/build-web.sh; then
  summaries+=("web page: scripts/build-web.sh failed (its reason is above)")
  failed_trees=$((failed_trees + 1))
fi

run_tree "release" build -DCMAKE_BUILD_TYPE=Release -DQUILMARK_BUILD_TESTS=ON -DQUILMARK_STRICT=ON

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_tree "asan+ubsan" build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILMARK_SANITIZE=ON -DQUILMARK_BUILD_TESTS=ON \
  -DQUILMARK_STRICT=ON -DQUILMARK_BUILD_BENCH=OFF

echo
for s in "${summaries[@]}"; do echo "test: $s"; done
echo "total: $all_passed passed, $all_failed failed"
[ "$failed_trees" -eq 0 ]

#!/usr/bin/env bash
# The page against the native command line: a replace of the sample ROM's full-screen logo in
# headless Chromium and as a quilmark-cli process (bench/web_bench.mjs), RUNS of each (default 15).
# Builds the page (scripts/build-web.sh) and quilmark-cli first.
# usage: bench/web_bench.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUILMARK_BUILD_DIR:-build}
scripts/build-web.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target quilmark-cli quilmark-sample >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build"/cli/quilmark-sample "$work" >/dev/null
QM_NODE_PACKAGES=$PWD/out/web/npm node bench/web_bench.mjs out/web/quilmark.html \
    "$build/cli/quilmark-cli" "$work" "$work" "${1:-15}"

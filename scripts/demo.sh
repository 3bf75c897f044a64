#!/usr/bin/env bash
# Builds the project and shows what the library can already do with the sample ROM: makes
# sample/sample.rom when it is missing and prints its module chain.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target qm-make-sample qm-rom-chain >/dev/null

if [[ ! -f sample/sample.rom ]]; then
  mkdir -p sample
  build/tools/qm-make-sample sample/sample.rom
  echo "demo: made sample/sample.rom"
fi
build/tools/qm-rom-chain sample/sample.rom

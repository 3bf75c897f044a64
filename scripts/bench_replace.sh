#!/usr/bin/env bash
# Times `quilmark-cli replace` as a whole process on the 1 MiB sample ROM with the 640x480
# 16-colour sample logo (median of 5 runs), and the share of it that is the logo's LZH
# compression: the GRFX body of the new logo compressed on its own with `quilmark-cli lzh
# compress` (median of 5), minus the cost of a process that does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
build=${QUILMARK_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target quilmark-cli quilmark-sample >/dev/null
cli=$build/cli/quilmark-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build"/cli/quilmark-sample "$work" >/dev/null

# Milliseconds of one run of the command given.
time_ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
median5() {
  local runs=()
  for _ in 1 2 3 4 5; do runs+=("$("$@")"); done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 3p
}
us_to_ms() { awk -v u="$1" 'BEGIN { printf "%.1f", u / 1000 }'; }

replace() {
  time_ms "$cli" replace "$work/sample.rom" --kind oem "$work/logo_640x480.bmp" \
    -o "$work/new.rom" --force --stamp-time "2026-01-01 00:00:00"
}
replace_us=$(median5 replace)

# The GRFX body as it went into the ROM: the full-screen logo module (type 0Eh), expanded.
index=$("$cli" info "$work/new.rom" --json | python3 -c '
import json, sys
print(next(m["index"] for m in json.load(sys.stdin)["modules"] if m["type"] == 0x0E))')
"$cli" extract "$work/new.rom" --index "$index" -o "$work/logo.grfx" --force
compress() { time_ms "$cli" lzh compress "$work/logo.grfx" "$work/logo.lzs" --force; }
compress_us=$(median5 compress)
empty() { time_ms "$cli" --help; }
empty_us=$(median5 empty)

body=$(stat -c %s "$work/logo.grfx")
stream=$(stat -c %s "$work/logo.lzs")
logo_us=$(( compress_us > empty_us ? compress_us - empty_us : 0 ))
echo "replace, whole process (median of 5):       $(us_to_ms "$replace_us") ms"
echo "LZH compression of the GRFX body:           $(us_to_ms "$logo_us") ms" \
     "($body -> $stream bytes; process start-up of $(us_to_ms "$empty_us") ms taken off)"
awk -v a="$logo_us" -v b="$replace_us" 'BEGIN { printf "share of the replace:                       %.0f %%\n", 100 * a / b }'

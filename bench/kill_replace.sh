#!/usr/bin/env bash
# Interrupts `quilmark-cli replace` of a 16 MiB ROM at random instants and checks what is left:
# for each of SIGKILL, SIGINT and SIGTERM, RUNS runs (default 100) that replace an existing
# output with --force and are sent the signal after a random delay up to about one replace's
# time. After every run the output folder must hold the output alone (no temporary file beside
# it), the output must be the old ROM or the new one byte for byte (never anything else), and
# the private $TMPDIR must be empty. Prints one line per signal: runs, how many ended before the
# signal came, how many left the old and the new output, and the failures (0 expected).
# usage: bench/kill_replace.sh [RUNS]
set -euo pipefail
# Job control on: a job started with & then keeps SIGINT (without it, the shell has it ignored).
set -m
cd "$(dirname "$0")/.."
runs=${1:-100}
build=${QUILMARK_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILMARK_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target quilmark-cli quilmark-sample make_large_rom >/dev/null
cli=$PWD/$build/cli/quilmark-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out" "$work/tmp"
"$build"/cli/quilmark-sample "$work/in" >/dev/null
"$build"/bench/make_large_rom tests/data/pictures/bmp4_100x80_cu2.lzs "$work/in/large.rom"

replace() {  # STAMP OUT: the replace, its output replacing OUT (the shell that runs it becomes it)
  TMPDIR=$work/tmp exec "$cli" -q replace "$work/in/large.rom" --kind oem "$work/in/logo_640x480.bmp" \
    -o "$2" --force --yes --ignore-checksums --stamp-time "$1"
}
(replace "2020-01-01 00:00:00" "$work/in/old.rom" 2>/dev/null)
(replace "2026-01-01 00:00:00" "$work/in/new.rom" 2>/dev/null)
old=$(sha256sum <"$work/in/old.rom" | cut -d' ' -f1)
new=$(sha256sum <"$work/in/new.rom" | cut -d' ' -f1)
[ "$old" != "$new" ] || { echo "kill_replace: the two outputs do not differ" >&2; exit 1; }
# One replace's time in milliseconds: the delays spread over it and a little past it.
start=$(date +%s%N)
(replace "2026-01-01 00:00:00" "$work/out/time.rom" 2>/dev/null)
span=$(( ($(date +%s%N) - start) / 1000000 + 10 ))
rm -f "$work/out/time.rom"

total_failures=0
for signal in KILL INT TERM; do
  finished=0 kept_old=0 got_new=0 failures=0
  for ((i = 0; i < runs; i++)); do
    cp "$work/in/old.rom" "$work/out/rom.bin"
    replace "2026-01-01 00:00:00" "$work/out/rom.bin" 2>/dev/null &
    pid=$!
    sleep "$(awk -v ms=$((RANDOM % span)) 'BEGIN { printf "%.3f", ms / 1000 }')"
    if kill -s "$signal" "$pid" 2>/dev/null; then :; else finished=$((finished + 1)); fi
    wait "$pid" 2>/dev/null || true
    left=$(ls -A "$work/out")
    hash=$(sha256sum <"$work/out/rom.bin" | cut -d' ' -f1)
    if [ "$left" != "rom.bin" ] || [ -n "$(ls -A "$work/tmp")" ] || { [ "$hash" != "$old" ] && [ "$hash" != "$new" ]; }; then
      failures=$((failures + 1))
      echo "kill_replace: SIG$signal run $i: left [$(echo $left)], tmp [$(ls -A "$work/tmp" | tr '\n' ' ')], output $([ "$hash" = "$old" ] && echo old || { [ "$hash" = "$new" ] && echo new || echo DAMAGED; })" >&2
      find "$work/out" -mindepth 1 ! -name rom.bin -exec rm -rf {} +
      rm -rf "${work:?}/tmp/"*
    fi
    [ "$hash" = "$old" ] && kept_old=$((kept_old + 1))
    [ "$hash" = "$new" ] && got_new=$((got_new + 1))
  done
  echo "SIG$signal: $runs runs (delays 0-$span ms), $finished ended before the signal, old output kept $kept_old, new output $got_new, failures $failures"
  total_failures=$((total_failures + failures))
done
[ "$total_failures" -eq 0 ]

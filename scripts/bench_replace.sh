#!/usr/bin/env bash
# Times `quilmark-cli replace` as a whole process on the 1 MiB sample ROM with the 640x480
# 16-colour sample logo (median of RUNS, default 7), and the share of it that is the logo's LZH
# compression: the GRFX body of the new logo compressed on its own with `quilmark-cli lzh
# compress` (median of RUNS), minus the cost of a process that does nothing. Also page faults
# per replace (perf stat, median) and instructions per replace (valgrind's callgrind, user space).
# The goal: a replace takes at most 1.3x the whole-process compression of its logo (start-up in
# both, the cost of the timing's own fork and taskset taken off both); the table says how far
# each build is from it.
# QUILMARK_BEFORE_CLI names older quilmark-cli builds to measure beside this one, as
# space-separated NAME=PATH words (a bare PATH is named "before"); the runs alternate. Timings are pinned to the CPUs in QUILMARK_BENCH_CPUS (default 13-14).
# With --tsv the same numbers come as tab-separated lines (bench/report.sh reads them):
#   logo MS START-UP-MS BODY-BYTES STREAM-BYTES COMPRESS-PROCESS-MS
#   replace NAME MS RATIO RATIO-WITHOUT-START-UP PAGE-FAULTS INSTRUCTIONS WHOLE-PROCESS-RATIO
# With --no-thp everything runs with transparent huge pages off for the script and all it starts
# (prctl PR_SET_THP_DISABLE, which children inherit), as on a system where they are not given.
# usage: scripts/bench_replace.sh [--no-thp] [--tsv] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --no-thp ]; then
  shift
  exec python3 -c 'import ctypes, os, sys
if ctypes.CDLL(None, use_errno=True).prctl(41, 1, 0, 0, 0) != 0:  # PR_SET_THP_DISABLE
    sys.exit("prctl(PR_SET_THP_DISABLE): " + os.strerror(ctypes.get_errno()))
os.execvp(sys.argv[1], sys.argv[1:])' "$0" "$@"
fi
tsv=
[ "${1:-}" = --tsv ] && { tsv=1; shift; }
runs=${1:-7}
cpus=${QUILMARK_BENCH_CPUS:-13-14}
jobs=$(nproc 2>/dev/null || echo 2)
build=${QUILMARK_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target quilmark-cli quilmark-sample >/dev/null
cli=$build/cli/quilmark-cli
before=${QUILMARK_BEFORE_CLI:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build"/cli/quilmark-sample "$work" >/dev/null

# Microseconds of one run of the command given (pinned).
time_us() {
  local start end
  start=$(date +%s%N)
  taskset -c "$cpus" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
# The replace by the CLI given, writing OUT, run through the command words before them.
replace_run() {  # CLI OUT [WRAPPER...]
  local c=$1 out=$2
  shift 2
  "$@" "$c" replace "$work/sample.rom" --kind oem "$work/logo_640x480.bmp" -o "$work/$out" \
    --force --stamp-time "2026-01-01 00:00:00"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
us_to_ms() { awk -v u="$1" 'BEGIN { printf "%.1f", u / 1000 }'; }
faults() {  # page faults of one replace by the CLI given
  replace_run "$1" new-f.rom perf stat -x, -e page-faults 2>&1 >/dev/null | awk -F, '/page-faults/ {print $1}'
}
instructions() {  # user-space instructions of one replace (callgrind), or "n/a"
  command -v valgrind >/dev/null || { echo n/a; return; }
  replace_run "$1" new-v.rom valgrind --tool=callgrind --callgrind-out-file=/dev/null 2>&1 |
    awk '/Collected :/ {print $4}'
}
time_replace() {  # microseconds of one replace by the CLI given (pinned)
  local start end
  start=$(date +%s%N)
  replace_run "$1" new-t.rom taskset -c "$cpus" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}

declare -A t f label
clis=()
for word in $before; do
  path=${word#*=}
  name=$([ "$path" = "$word" ] && echo before || echo "${word%%=*}")
  clis+=("$path")
  label[$path]=$name
done
clis+=("$cli")
label[$cli]="this build"
# The GRFX body as it went into the ROM: the full-screen logo module (type 0Eh), expanded.
replace_run "$cli" new-x.rom >/dev/null 2>&1
index=$("$cli" info "$work/new-x.rom" --json | python3 -c '
import json, sys
print(next(m["index"] for m in json.load(sys.stdin)["modules"] if m["type"] == 0x0E))')
"$cli" extract "$work/new-x.rom" --index "$index" -o "$work/logo.grfx" --force >/dev/null

# The replaces, the compress and the empty process in turn, so that a drift of the machine's
# speed touches all of them alike.
compress_runs="" empty_runs="" null_runs=""
for ((r = 0; r < runs; r++)); do
  for c in "${clis[@]}"; do
    t[$c]+="$(time_replace "$c") "
    f[$c]+="$(faults "$c") "
  done
  compress_runs+="$(time_us "$cli" lzh compress "$work/logo.grfx" "$work/logo.lzs" --force) "
  empty_runs+="$(time_us "$cli" --help) "
  null_runs+="$(time_us true) "
done
compress_us=$(printf '%s\n' $compress_runs | median)
empty_us=$(printf '%s\n' $empty_runs | median)
# What the timing itself costs (the shell's fork and taskset), taken off both sides of the goal's
# ratio so that it compares the two processes alone.
null_us=$(printf '%s\n' $null_runs | median)
logo_us=$(( compress_us > empty_us ? compress_us - empty_us : 0 ))
body=$(stat -c %s "$work/logo.grfx")
stream=$(stat -c %s "$work/logo.lzs")

goal=1.3
if [ -n "$tsv" ]; then
  printf 'logo\t%s\t%s\t%s\t%s\t%s\n' "$(us_to_ms "$logo_us")" "$(us_to_ms "$empty_us")" "$body" "$stream" \
    "$(us_to_ms "$(( compress_us - null_us ))")"
else
  echo "LZH compression of the GRFX body alone:     $(us_to_ms "$logo_us") ms" \
       "($body -> $stream bytes; process start-up of $(us_to_ms "$empty_us") ms taken off)"
  echo "quilmark-cli lzh compress, whole process:   $(us_to_ms "$(( compress_us - null_us ))") ms" \
       "(the goal: a replace within ${goal}x of it; $(us_to_ms "$null_us") ms of the timing's own fork taken off)"
fi
for c in "${clis[@]}"; do
  name=${label[$c]}
  rt=$(printf '%s\n' ${t[$c]} | median)
  rf=$(printf '%s\n' ${f[$c]} | median)
  ri=$(instructions "$c")
  # The ratio both ways: the whole replace, and the replace with the same start-up taken off.
  with=$(awk -v a="$rt" -v b="$logo_us" 'BEGIN { printf "%.2f", a / b }')
  without=$(awk -v a="$rt" -v e="$empty_us" -v b="$logo_us" 'BEGIN { printf "%.2f", (a - e) / b }')
  # And against the goal: the whole replace over the whole compress process.
  whole=$(awk -v a="$rt" -v b="$compress_us" -v n="$null_us" 'BEGIN { printf "%.2f", (a - n) / (b - n) }')
  verdict=$(awk -v w="$whole" -v g="$goal" 'BEGIN { print (w <= g ? "within" : "over") }')
  if [ -n "$tsv" ]; then
    printf 'replace\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$(us_to_ms "$rt")" "$with" "$without" "$rf" "$ri" "$whole"
  else
    printf '%-10s replace %6s ms (median of %d): %sx the compression alone, %sx without start-up; %s page faults, %s instructions\n' \
      "$name" "$(us_to_ms "$rt")" "$runs" "$with" "$without" "$rf" "$ri"
    printf '%-10s         %sx the whole-process compress: %s the %sx goal\n' "" "$whole" "$verdict" "$goal"
  fi
done

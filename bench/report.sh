#!/usr/bin/env bash
# One markdown table comparing an older revision ("before") with this tree ("after"):
#   encode and decode of the mixed corpus as whole processes, beside jlha, lhasa, gzip and zstd,
#   and in process (bench/codec_compare.sh); the replace of the sample ROM's full-screen logo
#   against the logo's LZH compression alone, page faults and instructions per replace
#   (scripts/bench_replace.sh).
# "Before" is QUILMARK_BEFORE_REV (default 0af2394, the last commit before the codec and replace
# speed work), unpacked with git archive into a temporary folder and built Release (quilmark-cli
# and quilmark-sample only) into out/bench/before-HASH, which later runs reuse.
# QUILMARK_BEFORE_CLI names an already built older quilmark-cli instead. Timings are medians of
# RUNS (default 7), pinned to the CPUs in QUILMARK_BENCH_CPUS (default 13-14). Takes minutes;
# never run by the tests or CI. Progress goes to stderr, the report to stdout.
# usage: bench/report.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
cpus=${QUILMARK_BENCH_CPUS:-13-14}
rev=${QUILMARK_BEFORE_REV:-0af2394}
build=${QUILMARK_BUILD_DIR:-build}
dir=${QUILMARK_BENCH_DIR:-out/bench}
jobs=$(nproc 2>/dev/null || echo 2)
die() { echo "report: $*" >&2; exit 1; }
say() { echo "report: $*" >&2; }

declare -A package=([jlha]=jlha-utils [lhasa]=lhasa [gzip]=gzip [zstd]=zstd [perf]=linux-perf
                    [valgrind]=valgrind [taskset]=util-linux [git]=git [cmake]=cmake [python3]=python3)
missing=()
for tool in jlha lhasa gzip zstd perf valgrind taskset git cmake python3; do
  command -v "$tool" >/dev/null || missing+=("$tool (Debian package ${package[$tool]})")
done
if [ ${#missing[@]} -gt 0 ]; then
  printf -v list '%s, ' "${missing[@]}"
  die "missing: ${list%, }"
fi
perf stat -x, -e page-faults true >/dev/null 2>&1 ||
  die "perf stat cannot count page faults here (see /proc/sys/kernel/perf_event_paranoid)"
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number, not '$runs'"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

before_cli=${QUILMARK_BEFORE_CLI:-}
if [ -n "$before_cli" ]; then
  [ -x "$before_cli" ] || die "QUILMARK_BEFORE_CLI: $before_cli is not a program"
  before_rev="QUILMARK_BEFORE_CLI=$before_cli"
else
  hash=$(git rev-parse --verify --quiet --short=7 "$rev^{commit}") || die "no revision $rev in this repository"
  before_rev="$hash ($(git log -1 --format=%s "$hash" | cut -c1-60))"
fi
after_rev=$(git rev-parse --short=7 HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] || after_rev+=" with uncommitted changes"

# This tree.
say "building this tree in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target quilmark-cli quilmark-sample lzh_codec_bench >/dev/null

# Before, unless QUILMARK_BEFORE_CLI named it.
if [ -z "$before_cli" ]; then
  cache=$dir/before-$hash
  if [ ! -f "$cache/.built" ]; then
    say "building $hash into $cache"
    rm -rf "$cache"
    mkdir -p "$work/src" "$cache"
    git archive "$hash" | tar -x -C "$work/src"
    if ! { cmake -S "$work/src" -B "$cache" -DCMAKE_BUILD_TYPE=Release -DQUILMARK_BUILD_TESTS=OFF \
             -DQUILMARK_BUILD_BENCH=OFF -DQUILMARK_BUILD_QT=OFF &&
           cmake --build "$cache" -j "$jobs" --target quilmark-cli quilmark-sample; } >"$work/build.log" 2>&1; then
      tail -n 20 "$work/build.log" >&2
      die "the build of $hash failed (the lines above are the end of its log)"
    fi
    rm -rf "$work/src"
    touch "$cache/.built"
  fi
  before_cli=$cache/cli/quilmark-cli
fi
before_cli=$(realpath "$before_cli")
[[ $before_cli != *[[:space:]=]* ]] || die "the before program's path may hold no blank or '=': $before_cli"

# Both builds' sample ROMs: the replace runs on this tree's; say whether before's is the same.
"$build"/cli/quilmark-sample "$work/sample-after" >/dev/null
sample_note="made by this tree's quilmark-sample"
before_sample=$(dirname "$before_cli")/quilmark-sample
if [ -x "$before_sample" ] && "$before_sample" "$work/sample-before" >/dev/null 2>&1; then
  if cmp -s "$work/sample-after/sample.rom" "$work/sample-before/sample.rom" &&
     cmp -s "$work/sample-after/logo_640x480.bmp" "$work/sample-before/logo_640x480.bmp"; then
    sample_note+="; before's makes the same ROM and logo"
  else
    sample_note+="; before's makes a different ROM or logo"
  fi
fi

say "codec runs (bench/codec_compare.sh, $runs runs on CPUs $cpus)"
QUILMARK_BEFORE_CLI=$before_cli QUILMARK_BENCH_CPUS=$cpus QUILMARK_BUILD_DIR=$build QUILMARK_BENCH_DIR=$dir \
  bench/codec_compare.sh --tsv "$runs" >"$work/codec.tsv"
say "replace runs (scripts/bench_replace.sh, $runs runs on CPUs $cpus)"
QUILMARK_BEFORE_CLI="before=$before_cli" QUILMARK_BENCH_CPUS=$cpus QUILMARK_BUILD_DIR=$build \
  scripts/bench_replace.sh --tsv "$runs" >"$work/replace.tsv"

size=$(awk -F'\t' '$1 == "corpus" {print $2}' "$work/codec.tsv")
model=$(awk -F': *' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "- machine: $(nproc --all) CPUs, ${model:-unknown CPU}; $(uname -sr)"
echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "- before: $before_rev"
echo "- after: $after_rev (this tree)"
echo "- RUNS=$runs (medians), pinned to CPUs $cpus"
echo "- corpus: bench/make_codec_corpus.sh, $size bytes (text, programs, 16-colour bitmaps)"
echo "- whole-process codec runs: each program writes its output to the file its previous run wrote (quilmark-cli replaces it by a rename, the others truncate it)"
echo "- replace: the sample ROM's full-screen logo (640x480, 16 colours), $sample_note"
echo "- ratio: median time over the named reference's (below 1 is faster)"
echo
awk -F'\t' '
  function row(what, name, ms, mbs, ratio, faults, instr) {
    printf "| %s | %s | %s | %s | %s | %s | %s |\n", what, name, ms, mbs, ratio, faults, instr
  }
  function label(name) {
    if (name == "empty") return "empty command (the timing'"'"'s own start)"
    return name == "ours" || name == "this build" ? "after" : name
  }
  BEGIN {
    print "| measure | program | median ms | MB/s | ratio | page faults | instructions |"
    print "|---|---|--:|--:|--:|--:|--:|"
  }
  FNR == 1 { file++ }
  file == 1 && ($1 == "encode" || $1 == "decode") {
    row($1 ", whole process", label($2), $3, $4, sprintf("%.2fx %s", $5, $6), "", "")
    if (label($2) == "after") after[$1] = $3
    if ($2 == "before") before[$1] = $3
  }
  file == 1 && $1 == "in-process" {
    split($2, w, " "); op = w[1]; name = substr($2, length(op) + 2)
    if (name == "before") name = "before (bench/lzh_reference)"
    else if (name == "ours") name = "after"
    ip[++n] = op "\t" name "\t" $3 "\t" $4
    if (name ~ /^zlib/) { ref[op] = $3; refname[op] = name }
    if (name == "after") after[$1 " " op] = $3
    if (name ~ /^before/) before[$1 " " op] = $3
  }
  file == 2 && $1 == "logo" { logo = $2; startup = $3; body = $4; stream = $5 }
  file == 2 && $1 == "replace" {
    rp[++m] = $0
    if (label($2) == "after") after["replace"] = $3
    if ($2 == "before") before["replace"] = $3
  }
  END {
    for (i = 1; i <= n; i++) {
      split(ip[i], f, "\t")
      row(f[1] ", in process", f[2], f[3], f[4], sprintf("%.2fx %s", f[3] / ref[f[1]], refname[f[1]]), "", "")
    }
    row("logo LZH compression alone, start-up taken off", "after", logo,
        sprintf("%.1f", logo > 0 ? body / 1000 / logo : 0), body " -> " stream " bytes", "", "")
    row("process start-up (`quilmark-cli --help`)", "after", startup, "", "", "", "")
    for (i = 1; i <= m; i++) {
      split(rp[i], f, "\t")
      row("replace, whole process", label(f[2]), f[3], "",
          sprintf("%.2fx logo LZH; %.2fx without start-up", f[4], f[5]), f[6], f[7])
    }
    printf "\nafter / before, median time:"
    split("encode|decode|in-process encode|in-process decode|replace", keys, "|")
    sep = " "
    for (i = 1; i <= 5; i++)
      if (keys[i] in after && keys[i] in before && before[keys[i]] > 0) {
        printf "%s%s %.2f", sep, keys[i], after[keys[i]] / before[keys[i]]
        sep = "; "
      }
    printf "\n"
  }' "$work/codec.tsv" "$work/replace.tsv"

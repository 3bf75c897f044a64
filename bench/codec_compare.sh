#!/usr/bin/env bash
# Side-by-side times of the LZH codec on the mixed corpus (bench/make_codec_corpus.sh):
#   whole process: quilmark-cli lzh compress / decompress against jlha (a, p), lhasa (p),
#                  gzip -6, gzip -d and zstd -d, each writing its output to a file, the same
#                  one on every run: from the second run on, each replaces the file its previous
#                  run wrote (quilmark-cli by a rename over it, the others by truncating it), so
#                  each pays for the old file's pages being let go; "empty" (true) is the
#                  timing's own start, which the line after the decode table takes off;
#   in process:    lzh_codec_bench (the codec, its reference copy, zlib, zstd).
# Medians of RUNS (default 7) runs, the programs taken in turns, pinned to the CPUs in
# QUILMARK_BENCH_CPUS (default 13-14). QUILMARK_BEFORE_CLI names an older quilmark-cli to
# time beside this one ("before"). With --tsv the same numbers come as tab-separated lines
# (bench/report.sh reads them):
#   corpus BYTES CPUS | encode|decode NAME MS MB/S RATIO REFERENCE | in-process NAME MS MB/S
# usage: bench/codec_compare.sh [--tsv] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
tsv=
[ "${1:-}" = --tsv ] && { tsv=1; shift; }
runs=${1:-7}
cpus=${QUILMARK_BENCH_CPUS:-13-14}
build=${QUILMARK_BUILD_DIR:-build}
dir=${QUILMARK_BENCH_DIR:-out/bench}
jobs=$(nproc 2>/dev/null || echo 2)
for tool in jlha lhasa gzip zstd taskset; do
  command -v "$tool" >/dev/null || { echo "codec_compare: $tool missing (scripts/setup.sh)" >&2; exit 1; }
done
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target quilmark-cli lzh_codec_bench >/dev/null
[ -f "$dir/corpus.lzs" ] || bench/make_codec_corpus.sh "$dir" >/dev/null
cli=$(realpath "$build/cli/quilmark-cli")
before=${QUILMARK_BEFORE_CLI:-}
corpus=$(realpath "$dir")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
size=$(stat -c %s "$corpus/corpus.bin")

# name|command; each command runs in $work with the corpus in $corpus.
enc=("ours|$cli lzh compress $corpus/corpus.bin o.lzs --force"
     "jlha|rm -f j.lzh && jlha aq j.lzh $corpus/corpus.bin"
     "gzip -6|gzip -6 -c $corpus/corpus.bin > g.gz")
dec=("ours|$cli lzh decompress $corpus/corpus.lzs o.bin --force"
     "lhasa|lhasa pq $corpus/corpus.lzh > l.bin"
     "jlha|jlha pq $corpus/corpus.lzh > j.bin"
     "gzip -d|gzip -dc $corpus/corpus.gz > g.bin"
     "zstd -d|zstd -dqfc $corpus/corpus.zst > z.bin"
     "empty|true")
if [ -n "$before" ]; then
  enc=("before|$before lzh compress $corpus/corpus.bin b.lzs --force" "${enc[@]}")
  dec=("before|$before lzh decompress $corpus/corpus.lzs b.bin --force" "${dec[@]}")
fi

# measure LIST and table TITLE REFERENCE (bench/timing.sh).
. bench/timing.sh
if [ -n "$tsv" ]; then
  printf 'corpus\t%s\t%s\n' "$size" "$cpus"
else
  echo "corpus: $size bytes (text, programs, 16-colour bitmaps); CPUs $cpus"
fi
measure enc | table "encode" "gzip -6"
[ -n "$tsv" ] || echo "(each decode replaces the output file its previous run wrote; empty: the timing's own start)"
decoded=$(measure dec)
table "decode" "gzip -d" <<<"$decoded"
# The same ratios with the timing's own start (its shell and taskset: the empty command) taken
# off both sides.
[ -n "$tsv" ] || awk '
  { n = $0; sub(/ [^ ]*$/, "", n); ms[n] = $NF; order[NR] = n }
  END {
    e = ms["empty"]; g = ms["gzip -d"] - e
    printf "  without the timing'"'"'s own %.1f ms on both sides:", e
    sep = " "
    for (i = 1; i <= NR; i++) {
      n = order[i]
      if (n == "empty" || n == "gzip -d") continue
      printf "%s%s %.2fx", sep, n, (ms[n] - e) / g
      sep = ", "
    }
    printf " gzip -d\n"
  }' <<<"$decoded"
cmp "$corpus/corpus.bin" "$work/o.bin" && cmp "$corpus/corpus.bin" "$work/l.bin"
[ -n "$tsv" ] || echo "in process (median of $runs):"
taskset -c "$cpus" "$build"/bench/lzh_codec_bench "$corpus/corpus.bin" "$runs" |
  if [ -n "$tsv" ]; then  # "NAME... MS ms MB/S MB/s"
    awk '{ name = $0; sub(/ +[^ ]+ ms +[^ ]+ MB\/s$/, "", name)
           printf "in-process\t%s\t%s\t%s\n", name, $(NF - 3), $(NF - 1) }'
  else
    sed 's/^/  /'
  fi

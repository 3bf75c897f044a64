#!/usr/bin/env bash
# The encoder's match finding on several threads (quilmark-cli lzh compress --threads N):
#   identity: lzh_identity threads (the corpus, lengths around the points where inputs are split,
#     large and adversarial inputs, each on 1..8 threads against the reference copy), then
#     quilmark-cli on the corpus and on three adversarial files (random a/b, long-range copies,
#     periodic data) with --threads 1..8, and pinned to one CPU with the default count and with 8:
#     every stream the same;
#   timing (whole process, medians of RUNS, default 7, programs in turns, pinned to the CPUs in
#     QUILMARK_BENCH_CPUS, default 7-14): encode of the corpus on 1, 2, 4 and 8 threads beside
#     gzip -6 and pigz -6 on 4 and 8 threads; each adversarial file on 8 threads against 1
#     (pinned, and then unpinned: on all the machine's CPUs);
#     decode beside gzip -d and zstd -d.
# The machine's load is printed before and after (the machine may be shared). Takes a few
# minutes; never run by the tests or CI. With --tsv the timings come as tab-separated lines:
#   TITLE NAME MS MB/S RATIO REFERENCE
# usage: bench/lzh_threads.sh [--tsv] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
tsv=
[ "${1:-}" = --tsv ] && { tsv=1; shift; }
runs=${1:-7}
cpus=${QUILMARK_BENCH_CPUS:-7-14}
build=${QUILMARK_BUILD_DIR:-build}
dir=${QUILMARK_BENCH_DIR:-out/bench}
jobs=$(nproc 2>/dev/null || echo 2)
for tool in gzip pigz zstd jlha taskset python3; do
  command -v "$tool" >/dev/null || { echo "lzh_threads: $tool missing (scripts/setup.sh)" >&2; exit 1; }
done
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target quilmark-cli lzh_identity >/dev/null
[ -f "$dir/corpus.lzs" ] || bench/make_codec_corpus.sh "$dir" >/dev/null
corpus=$(realpath "$dir")
# Adversarial inputs of 6 MiB: fresh finders never meet the exact one on them.
if [ ! -f "$corpus/adversarial-periodic.bin" ]; then
  python3 - "$corpus" <<'PY'
import random, sys
r = random.Random(7)
n = 6 * 1024 * 1024
d = sys.argv[1]
open(d + '/adversarial-ab.bin', 'wb').write(bytes(r.choice(b'ab') for _ in range(n)))
out = bytearray()
while len(out) < n:  # random and text-like pieces, and copies of stretches from far back
    k = 2000 + r.randrange(60000)
    if len(out) < 100000 or r.randrange(3) == 0:
        out += bytes(r.getrandbits(8) for _ in range(k)) if r.randrange(2) else bytes(r.choice(b'etaoin shrdlu\n') for _ in range(k))
    else:
        f = r.randrange(len(out) - k)
        out += out[f:f + k]
open(d + '/adversarial-copies.bin', 'wb').write(bytes(out[:n]))
period = bytes(r.getrandbits(8) for _ in range(3001))
open(d + '/adversarial-periodic.bin', 'wb').write((period * (n // len(period) + 1))[:n])
PY
fi
cli=$(realpath "$build/cli/quilmark-cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
say() { [ -n "$tsv" ] || echo "$@"; }
say "load before: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes; $(nproc --all) CPUs)"

# Identity.
"$build"/bench/lzh_identity threads "$corpus/corpus.bin" >"$work/identity.txt" ||
  { cat "$work/identity.txt"; exit 1; }
say "$(cat "$work/identity.txt")"
checked=0
for name in corpus adversarial-ab adversarial-copies adversarial-periodic; do
  in=$corpus/$name.bin
  "$cli" -q lzh compress "$in" "$work/one.lzs" --force --threads 1
  for t in 2 3 4 5 6 7 8; do
    "$cli" -q lzh compress "$in" "$work/t.lzs" --force --threads "$t"
    cmp "$work/one.lzs" "$work/t.lzs" >/dev/null || { echo "lzh_threads: $name differs on $t threads" >&2; exit 1; }
    checked=$((checked + 1))
  done
  for t in "" "--threads 8"; do
    # shellcheck disable=SC2086
    taskset -c 0 "$cli" -q lzh compress "$in" "$work/t.lzs" --force $t
    cmp "$work/one.lzs" "$work/t.lzs" >/dev/null || { echo "lzh_threads: $name differs on one CPU ($t)" >&2; exit 1; }
    checked=$((checked + 1))
  done
done
say "quilmark-cli: $checked streams the same as on one thread (corpus and 3 adversarial files; 2..8 threads, one CPU)"

# Timings.
. bench/timing.sh
size=$(stat -c %s "$corpus/corpus.bin")
say "corpus: $size bytes; CPUs $cpus"
enc=()
for t in 1 2 4 8; do
  enc+=("$t thread$([ "$t" = 1 ] || echo s)|$cli lzh compress $corpus/corpus.bin o.lzs --force --threads $t")
done
enc+=("gzip -6|gzip -6 -c $corpus/corpus.bin > g.gz"
      "pigz -6 -p 4|pigz -6 -p 4 -c $corpus/corpus.bin > p.gz"
      "pigz -6 -p 8|pigz -6 -p 8 -c $corpus/corpus.bin > p.gz")
measure enc | table "encode" "gzip -6"
for name in ab copies periodic; do
  in=$corpus/adversarial-$name.bin
  size=$(stat -c %s "$in")
  worst=("1 thread|$cli -q lzh compress $in o.lzs --force --threads 1"
         "8 threads|$cli -q lzh compress $in o.lzs --force --threads 8")
  measure worst | table "encode adversarial-$name" "1 thread"
  (cpus=0-$(($(nproc --all) - 1)); measure worst | table "encode adversarial-$name, unpinned" "1 thread")
done
size=$(stat -c %s "$corpus/corpus.bin")
dec=("ours|$cli lzh decompress $corpus/corpus.lzs o.bin --force"
     "gzip -d|gzip -dc $corpus/corpus.gz > g.bin"
     "zstd -d|zstd -dqfc $corpus/corpus.zst > z.bin")
measure dec | table "decode" "gzip -d"
cmp "$corpus/corpus.bin" "$work/o.bin"
say "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

#!/usr/bin/env bash
# Proves that the codec's output has not changed: builds lzh_identity (the library against its
# reference copy in bench/lzh_reference/), makes the mixed corpus, and compares
#   encode: the corpus, the LZH test originals, generated inputs of every length 0..20000 and
#           15 large ones (1, 3 and 9 MiB) - every stream byte-identical;
#   decode: streams of those inputs and about 50,000 mutated, cut and random streams - the same
#           bytes, return value and damage report.
# Takes about half a minute. Exit 0 when everything is identical.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUILMARK_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target lzh_identity >/dev/null
dir=${QUILMARK_BENCH_DIR:-out/bench}
[ -f "$dir/corpus.bin" ] || bench/make_codec_corpus.sh "$dir" >/dev/null
"$build"/bench/lzh_identity encode "$dir/corpus.bin" tests/data/lzh/*.bin
"$build"/bench/lzh_identity decode "$dir/corpus.bin" tests/data/lzh/*.bin

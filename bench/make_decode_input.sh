#!/usr/bin/env bash
# Makes the input of lzh_decode_bench: 6 MiB of realistic data (3 MiB of text from /usr/share,
# 3 MiB of programs from /usr/bin), packed by jlha as -lh5-, and the archive member's bit stream
# wrapped as an LZH stream.
#   out/bench/corpus.bin  the data
#   out/bench/corpus.lzh  the LHA archive (for comparing with an LHA extractor)
#   out/bench/corpus.lzs  the LZH stream the benchmark decodes
# Run the benchmark with QUILMARK_LZH_BENCH_STREAM=out/bench/corpus.lzs (or from the source
# folder, where that is the default).
set -euo pipefail
cd "$(dirname "$0")/.."

command -v jlha >/dev/null || { echo "make_decode_input: jlha missing (apt-get install jlha-utils)" >&2; exit 1; }
dir=out/bench
mkdir -p "$dir"
part=$((3 * 1024 * 1024))

# Sorted lists, so the same system gives the same corpus. head ends each cat early, so the
# pipelines' status is not checked here; the size check below is.
set +o pipefail
{
  find /usr/share -type f \( -name '*.pm' -o -name '*.py' -o -name 'copyright' -o -name '*.txt' \) \
    2>/dev/null | LC_ALL=C sort | xargs -d '\n' cat 2>/dev/null | head -c "$part"
  find /usr/bin -maxdepth 1 -type f 2>/dev/null | LC_ALL=C sort | xargs -d '\n' cat 2>/dev/null |
    head -c "$part"
} > "$dir/corpus.bin"
set -o pipefail

size=$(stat -c %s "$dir/corpus.bin")
[ "$size" -ge $((4 * 1024 * 1024)) ] || { echo "make_decode_input: only $size bytes of input found" >&2; exit 1; }

rm -f "$dir/corpus.lzh"
(cd "$dir" && jlha a corpus.lzh corpus.bin >/dev/null)
/usr/bin/python3 scripts/lzh_cut_stream.py "$dir/corpus.lzh" "$dir/corpus.bin" "$dir/corpus.lzs"

#!/usr/bin/env bash
# Makes the decoder's reference streams in tests/data/lzh/: small originals are packed by jlha
# (jlha-utils, an independent -lh5- encoder), the -lh5- bit stream of each archive member is cut
# out and wrapped as an LZH stream: total size and expanded size (u32 little-endian), the bit
# stream, one zero byte. Writes <name>.bin (original) and <name>.lzs (stream) for each input.
# Re-running rewrites the files; the originals are taken from files Debian ships, so they
# can differ on another system: the committed files are the reference, not this script's output.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v jlha >/dev/null || { echo "make_lzh_fixtures: jlha missing (apt-get install jlha-utils)" >&2; exit 1; }
out=tests/data/lzh
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

license=/usr/share/common-licenses/GPL-3
# Originals: name and how it is made.
head -c 3000 "$license" > "$work/text.bin"                        # English text
head -c 4096 /usr/bin/env > "$work/binary.bin"                    # start of an ELF program
head -c 6000 /dev/zero > "$work/zeros.bin"                        # one byte value, long matches
head -c 1000 /dev/zero | tr '\0' 'A' > "$work/single.bin"         # one literal + d=0 matches
head -c 16384 "$license" > "$work/long.bin"                       # two full 8192-byte chunks
# 1500 bytes of a program repeated to 12000 bytes: long matches at distance 1499 run through
# the 8192-byte chunk boundary and read the previous chunk's bytes.
head -c 1500 /usr/bin/env > "$work/rep1500"
for _ in 1 2 3 4 5 6 7 8; do cat "$work/rep1500"; done > "$work/repeat.bin"
rm "$work/rep1500"

# Each original goes through a different LHA header level (0, 1, 2), so the stream cutter
# (scripts/lzh_cut_stream.py) is checked on all three.
level=0
for src in "$work"/*.bin; do
  name=$(basename "$src" .bin)
  (cd "$work" && jlha "a$level" "$name.lzh" "$name.bin" >/dev/null)
  /usr/bin/python3 scripts/lzh_cut_stream.py "$work/$name.lzh" "$src" "$out/$name.lzs"
  cp "$src" "$out/$name.bin"
  level=$(( (level + 1) % 3 ))
done

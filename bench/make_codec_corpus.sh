#!/usr/bin/env bash
# Makes the mixed corpus of the codec benchmarks, the same on every run of one system:
# 2.5 MiB of text from /usr/share, 2.5 MiB of programs from /usr/bin, and 1.2 MiB of
# generated 16-colour (4-bit) 640x480 bitmaps, concatenated (sorted file lists, fixed seeds).
#   DIR/corpus.bin   the data
#   DIR/corpus.lzh   packed by jlha (-lh5-), for LHA extractors
#   DIR/corpus.lzs   that member's bit stream as an LZH stream
#   DIR/corpus.gz    gzip -6;  DIR/corpus.zst  zstd -3
# usage: bench/make_codec_corpus.sh [DIR]   (default out/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-out/bench}
mkdir -p "$dir"
part=$((5 * 512 * 1024))

set +o pipefail  # head ends each cat early; the size check below is the test
{
  find /usr/share -type f \( -name '*.pm' -o -name '*.py' -o -name 'copyright' -o -name '*.txt' \) \
    2>/dev/null | LC_ALL=C sort | xargs -d '\n' cat 2>/dev/null | head -c "$part"
  find /usr/bin -maxdepth 1 -type f 2>/dev/null | LC_ALL=C sort | xargs -d '\n' cat 2>/dev/null |
    head -c "$part"
  python3 - <<'PY'
import struct, sys
# Eight 640x480 4-bit BMPs: filled shapes, bands and dithered gradients over a 16-colour palette.
out = sys.stdout.buffer
state = 12345
def rnd(n):
    global state
    state = (state * 1103515245 + 12345) & 0x7FFFFFFF
    return state % n
w, h = 640, 480
stride = w // 2
for pic in range(8):
    px = bytearray(w * h)
    for y in range(h):
        band = (y * (pic + 2) // h) & 15
        row = y * w
        for x in range(w):
            px[row + x] = band
    for _ in range(20 + 6 * pic):
        x0, y0 = rnd(w), rnd(h)
        x1, y1 = min(w, x0 + 20 + rnd(200)), min(h, y0 + 10 + rnd(120))
        c, kind = rnd(16), rnd(3)
        for y in range(y0, y1):
            row = y * w
            for x in range(x0, x1):
                if kind == 0 or (kind == 1 and (x + y) & 1) or (kind == 2 and ((x - x0) * 16 // max(1, x1 - x0) > (x * 7 + y * 3) % 16)):
                    px[row + x] = c
    pal = b''.join(bytes((b, g, r, 0)) for r, g, b in
                   [((i & 4) * 42, (i & 2) * 85, (i & 1) * 170) if i < 8 else ((i & 4) * 63 or 85, (i & 2) * 127 or 85, (i & 1) * 255 or 85) for i in range(16)])
    rows = bytearray()
    for y in range(h - 1, -1, -1):
        row = px[y * w:(y + 1) * w]
        rows += bytes((row[x] << 4) | row[x + 1] for x in range(0, w, 2))
    off = 14 + 40 + 64
    out.write(b'BM' + struct.pack('<IHHI', off + len(rows), 0, 0, off))
    out.write(struct.pack('<IiiHHIIiiII', 40, w, h, 1, 4, 0, len(rows), 2835, 2835, 16, 16) + pal + rows)
PY
} > "$dir/corpus.bin"
set -o pipefail

size=$(stat -c %s "$dir/corpus.bin")
[ "$size" -ge $((5 * 1024 * 1024)) ] || { echo "make_codec_corpus: only $size bytes of input found" >&2; exit 1; }

rm -f "$dir/corpus.lzh"
(cd "$dir" && jlha a corpus.lzh corpus.bin >/dev/null)
python3 scripts/lzh_cut_stream.py "$dir/corpus.lzh" "$dir/corpus.bin" "$dir/corpus.lzs"
gzip -6 -n -c "$dir/corpus.bin" > "$dir/corpus.gz"
zstd -q -3 -f "$dir/corpus.bin" -o "$dir/corpus.zst"
echo "$dir/corpus.bin: $size bytes ($(sha256sum < "$dir/corpus.bin" | cut -c1-16))"

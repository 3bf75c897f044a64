#!/usr/bin/env bash
# Makes records.bin (a build-record list followed by 256 zero bytes) and records.lzs (the same
# bytes as an LZH stream). jlha (jlha-utils, an independent LHA archiver) packs records.bin with
# method -lh5-, header level 0; scripts/lzh_cut_stream.py cuts the bit stream out of the archive
# and wraps it: total size and expanded size (u32 little-endian), the bit stream, one zero byte.
set -euo pipefail
cd "$(dirname "$0")"
command -v jlha >/dev/null || { echo "make_records_stream: jlha missing (jlha-utils)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/records.bin" <<'PY'
import struct, sys
# tag, entry size, payload; the last record's next offset is 0xFFFF
recs = [
    (0x60, 4, b'1.01'),
    (0x10, 2, bytes([0, 0])),
    (0x20, 8, struct.pack('<II', 0xFFE0, 0xFFF0)),
    (0x2F, 8, struct.pack('<II', 0xFF00, 0xFF04)),
    (0x30, 8, struct.pack('<II', 0x10000, 0)),
]
out = b''
for i, (tag, size, payload) in enumerate(recs):
    length = 5 + len(payload)
    nxt = 0xFFFF if i == len(recs) - 1 else len(out) + length
    out += struct.pack('<HBBB', nxt, tag, size, len(payload) // size) + payload
out += bytes(256)
open(sys.argv[1], 'wb').write(out)
PY

(cd "$work" && jlha a0 records.lzh records.bin >/dev/null)
/usr/bin/python3 ../../../scripts/lzh_cut_stream.py "$work/records.lzh" "$work/records.bin" records.lzs \
  >/dev/null
cp "$work/records.bin" records.bin
echo "records.lzs: $(stat -c %s records.bin) bytes -> $(stat -c %s records.lzs)-byte stream"

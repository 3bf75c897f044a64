#!/usr/bin/env bash
# Makes records.bin (a build-record list followed by 256 zero bytes) and records.lzs (the same
# bytes as an LZH stream). jlha (jlha-utils, an independent LHA archiver) packs records.bin with
# method -lh5-, header level 0; the bit stream is cut out of the archive and wrapped: total size
# and expanded size (u32 little-endian), the bit stream, one zero byte.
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
/usr/bin/python3 - "$work/records.lzh" "$work/records.bin" records.lzs <<'PY'
import struct, sys
archive, original, target = sys.argv[1:4]
a = open(archive, 'rb').read()
size = len(open(original, 'rb').read())
if a[2:7] != b'-lh5-' or a[20] != 0:
    sys.exit(f'{archive}: not a level-0 -lh5- member')
packed, unpacked = struct.unpack_from('<II', a, 7)
if unpacked != size:
    sys.exit(f'{archive}: original size {unpacked}, expected {size}')
pos = a[0] + 2
bits = a[pos:pos + packed]
with open(target, 'wb') as f:
    f.write(struct.pack('<II', len(bits) + 9, size) + bits + b'\0')
PY
cp "$work/records.bin" records.bin
echo "records.lzs: $(stat -c %s records.bin) bytes -> $(stat -c %s records.lzs)-byte stream"

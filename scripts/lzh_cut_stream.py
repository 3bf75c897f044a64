#!/usr/bin/python3
"""Cuts the -lh5- bit stream of the first member out of an LHA archive (header level 0, 1 or 2)
and wraps it as an LZH stream: total size (bit stream + 9) and expanded size as u32
little-endian, the bit stream, one zero byte.

usage: lzh_cut_stream.py ARCHIVE ORIGINAL OUTPUT   (ORIGINAL: the member's bytes, for its size)
"""
import os, struct, sys

archive, original, target = sys.argv[1:4]
a = open(archive, 'rb').read()
size = os.path.getsize(original)
level = a[20]
method = a[2:7]
if method != b'-lh5-':
    sys.exit(f'{archive}: method {method!r}, not -lh5- (input not compressible?)')
packed, unpacked = struct.unpack_from('<II', a, 7)
if level in (0, 1):
    pos = a[0] + 2                       # the header size byte counts from offset 2
    if level == 1:
        # Extended headers follow, each ending in the size of the next; the packed size
        # counts them too.
        next_size = struct.unpack_from('<H', a, pos - 2)[0]
        while next_size:
            packed -= next_size
            pos += next_size
            next_size = struct.unpack_from('<H', a, pos - 2)[0]
elif level == 2:
    pos = struct.unpack_from('<H', a, 0)[0]  # whole header, extended headers included
else:
    sys.exit(f'{archive}: header level {level}')
if unpacked != size:
    sys.exit(f'{archive}: original size {unpacked}, expected {size}')
bits = a[pos:pos + packed]
if len(bits) != packed:
    sys.exit(f'{archive}: member data cut short')
total = len(bits) + 9
with open(target, 'wb') as f:
    f.write(struct.pack('<II', total, size) + bits + b'\0')
print(f'{target}: {size} bytes -> {total}-byte stream (header level {level})')

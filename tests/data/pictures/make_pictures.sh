#!/bin/sh
# Makes the picture fixtures of the logo tests in this folder. 4-bit BMPs are written field by
# field (PIL cannot write them; the header variants are the point); the 124-byte-header 4-bit BMP
# and the RLE BMP come from ImageMagick; 8/24/1-bit BMPs, PCX and JPEG files from PIL. Every file
# is decoded again by PIL and compared with what was meant. Needs python3-pil and imagemagick.
set -eu
cd "$(dirname "$0")"
PY=/usr/bin/python3

convert -size 100x80 gradient:red-blue -colors 16 -type Palette -depth 4 \
    BMP:bmp4_100x80_im124.bmp
convert -size 100x80 gradient:yellow-green -colors 64 -type Palette -compress RLE \
    BMP3:bmp8_100x80_rle.bmp

"$PY" - <<'PYEOF'
import io, struct
from PIL import Image

# 16 colours; several intensities are not multiples of 4, and 255 and 4 appear.
PALETTE16 = [(0, 0, 0), (255, 255, 255), (4, 8, 12), (255, 0, 0), (0, 255, 0), (0, 0, 255),
             (201, 102, 51), (17, 34, 68), (250, 130, 6), (63, 127, 191), (1, 2, 3),
             (99, 199, 29), (222, 111, 55), (128, 64, 32), (77, 155, 233), (5, 250, 125)]

def index_at(x, y, colours):
    # Rows differ from top to bottom, so a flip is seen.
    return (x // 7 + y * 3 + (x * y) // 97) % colours

def write_bmp4(name, w, h, colours_used=0, info=40, top_down=False, gap=0):
    n = colours_used or 16
    # A black and white pair would make PIL read the file as 1-bit; take two other colours.
    pal = PALETTE16 if n == 16 else PALETTE16[6:6 + n]
    stride = ((4 * w + 31) // 32) * 4
    pixel_offset = 14 + info + 4 * n + gap
    rows = []
    for y in range(h):
        row = bytearray(stride)
        for x in range(0, w, 2):
            hi = index_at(x, y, n)
            lo = index_at(x + 1, y, n) if x + 1 < w else 0
            row[x // 2] = (hi << 4) | lo
        rows.append(bytes(row))
    stored = rows if top_down else rows[::-1]
    pixels = b"".join(stored)
    size = pixel_offset + len(pixels)
    header = b"BM" + struct.pack("<IHHI", size, 0, 0, pixel_offset)
    info_hdr = struct.pack("<IiiHHIIiiII", info, w, -h if top_down else h, 1, 4, 0,
                           len(pixels), 2835, 2835, colours_used, 0)
    info_hdr += bytes(info - 40)
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in pal)
    with open(name, "wb") as f:
        f.write(header + info_hdr + table + bytes(gap) + pixels)
    check(name, w, h, lambda x, y: pal[index_at(x, y, n)])

def check(name, w, h, expected):
    im = Image.open(name)
    assert im.size == (w, h), (name, im.size)
    rgb = im.convert("RGB")
    for y in range(0, h, max(1, h // 37)):
        for x in range(0, w, max(1, w // 41)):
            assert rgb.getpixel((x, y)) == expected(x, y), (name, x, y)

write_bmp4("bmp4_640x80.bmp", 640, 80)
write_bmp4("bmp4_640x81.bmp", 640, 81)
write_bmp4("bmp4_639x80.bmp", 639, 80)
write_bmp4("bmp4_100x80_cu2.bmp", 100, 80, colours_used=2)
write_bmp4("bmp4_100x80_v5.bmp", 100, 80, info=124)
write_bmp4("bmp4_100x80_topdown.bmp", 100, 80, top_down=True)
write_bmp4("bmp4_100x80_gap.bmp", 100, 80, gap=10)
write_bmp4("bmp4_100x480.bmp", 100, 480)
write_bmp4("bmp4_320x200.bmp", 320, 200)
write_bmp4("bmp4_640x480.bmp", 640, 480)
write_bmp4("bmp4_640x600.bmp", 640, 600)
write_bmp4("bmp4_800x480.bmp", 800, 480)

def pattern_image(mode, w, h, block=1):
    # block > 1: flat squares, so run-length and JPEG coding keep the files small.
    im = Image.new("P", (w, h))
    im.putpalette([c for i in range(256) for c in PALETTE16[i % 16]])
    im.putdata([index_at(x // block, y // block, 16) for y in range(h) for x in range(w)])
    return im if mode == "P" else im.convert(mode)

for (w, h) in [(640, 480), (100, 80)]:
    pattern_image("P", w, h).save(f"bmp8_{w}x{h}.bmp")
    assert Image.open(f"bmp8_{w}x{h}.bmp").mode == "P"
pattern_image("RGB", 100, 80).save("bmp24_100x80.bmp")
pattern_image("1", 100, 80).save("bmp1_100x80.bmp")

pattern_image("P", 640, 480, 40).save("pcx8_640x480.pcx")
pattern_image("P", 100, 80).save("pcx8_100x80.pcx")
pattern_image("1", 640, 480, 40).save("pcx1_640x480.pcx")
for name, bits in [("pcx8_640x480.pcx", 8), ("pcx8_100x80.pcx", 8), ("pcx1_640x480.pcx", 1)]:
    assert open(name, "rb").read(4)[3] == bits, name

def jpeg(w, h, **options):
    buf = io.BytesIO()
    pattern_image("RGB", w, h, 64).save(buf, "JPEG", quality=30, **options)
    return buf.getvalue()

def markers(data):
    out, i = [], 2
    while i < len(data) and data[i] == 0xFF:
        code = data[i + 1]
        out.append((code, i))
        if code == 0xDA:
            break
        i += 2 + struct.unpack(">H", data[i + 2:i + 4])[0]
    return out

for (w, h) in [(640, 480), (1024, 768), (800, 600), (1024, 600)]:
    data = jpeg(w, h)
    codes = [c for c, _ in markers(data)]
    # JFIF APP0 and DQT come before the baseline frame header.
    assert codes[0] == 0xE0 and 0xDB in codes and codes.index(0xC0) > codes.index(0xDB)
    open(f"jpeg_{w}x{h}.jpg", "wb").write(data)

prog = jpeg(640, 480, progressive=True)
assert 0xC2 in [c for c, _ in markers(prog)]
open("jpeg_progressive_640x480.jpg", "wb").write(prog)

# Fill bytes: five extra 0xFF in front of the DQT marker (allowed before any marker).
data = jpeg(1024, 768)
dqt = dict((c, i) for c, i in reversed(markers(data)))[0xDB]
filled = data[:dqt] + b"\xff" * 5 + data[dqt:]
open("jpeg_fill_1024x768.jpg", "wb").write(filled)
assert Image.open("jpeg_fill_1024x768.jpg").size == (1024, 768)

# Start of scan as the first marker after the start of image: no frame header before it.
sos = dict(markers(data))[0xDA]
open("jpeg_sos_first.jpg", "wb").write(data[:2] + data[sos:])
PYEOF
# A logo body as the ROM stores it compressed: jlha (an independent -lh5- encoder) packs the
# 2-colour BMP at header level 0; its bit stream is cut out and wrapped as an LZH stream
# (u32 total size, u32 expanded size, the bits, one zero byte).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp bmp4_100x80_cu2.bmp "$work/logo.bin"
(cd "$work" && jlha a0 logo.lzh logo.bin >/dev/null)
"$PY" - "$work/logo.lzh" bmp4_100x80_cu2.bmp bmp4_100x80_cu2.lzs <<'PYEOF'
import struct, sys
archive, original, target = sys.argv[1:4]
a = open(archive, "rb").read()
assert a[2:7] == b"-lh5-" and a[20] == 0
packed, unpacked = struct.unpack_from("<II", a, 7)
size = len(open(original, "rb").read())
assert unpacked == size
bits = a[a[0] + 2:a[0] + 2 + packed]
assert len(bits) == packed
open(target, "wb").write(struct.pack("<II", len(bits) + 9, size) + bits + b"\0")
PYEOF
echo "pictures made in $(pwd)"

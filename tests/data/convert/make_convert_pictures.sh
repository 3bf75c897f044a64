#!/bin/sh
# Makes the source pictures of the picture-layer and convert tests in this folder (PIL from
# python3-pil, ImageMagick, and a few files written field by field). Every file is decoded
# again by PIL (or, where PIL cannot read it, ImageMagick) and its size checked.
set -eu
cd "$(dirname "$0")"
PY=/usr/bin/python3

# Bit-field BMPs as ImageMagick writes them: 16-bit 5-6-5 and 32-bit with alpha (124-byte
# header), and a 1-bit BMP with the 12-byte core header.
convert -size 64x48 gradient:orange-navy -define bmp:subtype=RGB565 BMP:bmp16_565_64x48.bmp
convert -size 64x48 gradient:'rgba(255,0,0,1)'-'rgba(0,0,255,0.25)' -define bmp:subtype=ARGB8888 \
    BMP:bmp32_alpha_64x48.bmp
convert -size 64x48 pattern:checkerboard -monochrome BMP2:bmp1_core_64x48.bmp
# PNG variants libpng turns into 8-bit RGBA: 16 bits a channel, grey with alpha, interlaced.
convert -size 64x48 gradient:'#102030'-'#f0e0d0' -depth 16 -define png:exclude-chunk=date,time PNG48:png16_64x48.png
convert -size 64x48 gradient:'rgba(0,0,0,1)'-'rgba(255,255,255,0.2)' -colorspace Gray \
    PNG32:- | convert - -type GrayscaleAlpha -define png:exclude-chunk=date,time PNG:png_grey_alpha_64x48.png
convert -seed 7 -size 64x48 plasma:fractal -interlace PNG -define png:exclude-chunk=date,time PNG24:png_interlaced_64x48.png

"$PY" - <<'PYEOF'
import os, struct
from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

# A photograph stand-in at the full-screen logo's size: smooth colour fields, fine detail
# (a blurred Mandelbrot set) and grain, so that quantising and dithering matter.
W, H = 640, 480
m = Image.effect_mandelbrot((W, H), (-2.0, -1.2, 0.9, 1.2), 120)
g = Image.linear_gradient("L").resize((W, H))
r = Image.radial_gradient("L").resize((W, H))
n = Image.effect_noise((W, H), 24)
red = ImageChops.add(m.filter(ImageFilter.GaussianBlur(2)), n, 2, 0)
green = ImageChops.blend(g, r, 0.5)
blue = ImageChops.blend(r.transpose(Image.FLIP_LEFT_RIGHT), m, 0.3)
photo = Image.merge("RGB", (red, green, blue)).filter(ImageFilter.GaussianBlur(1))
photo.save("photo_640x480.png", optimize=True)

# Flat artwork: five flat colours, hard edges and text (PIL's built-in bitmap font, scaled up
# without smoothing).
art = Image.new("RGB", (W, H), (250, 246, 230))
d = ImageDraw.Draw(art)
d.rectangle((0, 0, W - 1, 95), fill=(20, 60, 140))
d.ellipse((420, 180, 600, 360), fill=(200, 30, 40))
d.rectangle((40, 400, 600, 440), fill=(30, 150, 70))
text = Image.new("L", (120, 12), 0)
ImageDraw.Draw(text).text((2, 0), "QUILMARK 8", fill=255, font=ImageFont.load_default())
text = text.resize((600, 60), Image.NEAREST)
art.paste((250, 246, 230), (20, 20), text)
art.paste((20, 20, 20), (40, 200), text.crop((0, 0, 360, 60)))
art.save("flat_text_640x480.png", optimize=True)

# A palette PNG with transparency at the small logo's size: index 0 fully transparent, the
# rest opaque stripes and a disc.
pal = Image.new("P", (640, 80), 0)
pal.putpalette([0, 0, 0, 230, 80, 20, 20, 120, 220, 240, 220, 30] + [0] * (3 * 252))
d = ImageDraw.Draw(pal)
for i in range(0, 640, 80):
    d.rectangle((i, 10, i + 39, 69), fill=1 + (i // 80) % 3)
d.ellipse((280, 0, 359, 79), fill=3)
pal.save("palette_alpha_640x80.png", transparency=0, optimize=True)

# A 4-bit RLE BMP written field by field: runs, an absolute run, a row end, a move and the end
# of the picture. 8 x 4 pixels, rows bottom-up.
palette = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)] + [(i * 16, i * 16, i * 16) for i in range(4, 16)]
rle = bytes([
    8, 0x12, 0, 0,                     # bottom row: 1 2 1 2 1 2 1 2
    0, 6, 0x34, 0x56, 0x70, 0, 0, 0,   # absolute: 3 4 5 6 7 0, then 2 default pixels; padded
    0, 2, 2, 0,                        # move 2 right: row 2 goes on at x 2 (x 0-1 skipped)
    4, 0xFF, 0, 0,                     # four of colour 15, row end (x 6-7 skipped)
    3, 0x99, 0, 1,                     # top row: 3 of colour 9, end of picture
])
table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
offset = 14 + 40 + len(table)
head = b"BM" + struct.pack("<IHHI", offset + len(rle), 0, 0, offset)
info = struct.pack("<IiiHHIIiiII", 40, 8, 4, 1, 4, 2, len(rle), 0, 0, 16, 0)
open("bmp4_rle_8x4.bmp", "wb").write(head + info + table + rle)

# PCX in 24-bit colour (three 8-bit planes) and 16 colours (four 1-bit planes), by PIL and
# field by field.
photo.resize((64, 48)).save("pcx24_64x48.pcx")
def pcx_rle(line):
    out = bytearray()
    i = 0
    while i < len(line):
        run = 1
        while i + run < len(line) and line[i + run] == line[i] and run < 63:
            run += 1
        if run > 1 or line[i] >= 0xC0:
            out += bytes((0xC0 | run, line[i]))
        else:
            out.append(line[i])
        i += run
    return bytes(out)
w, h, bpl = 16, 8, 2
ega = [(i * 17, 255 - i * 17, (i * 53) % 256) for i in range(16)]
hdr = bytearray(128)
hdr[0:4] = bytes((0x0A, 5, 1, 1))
hdr[4:12] = struct.pack("<HHHH", 0, 0, w - 1, h - 1)
for i, c in enumerate(ega):
    hdr[16 + 3 * i:19 + 3 * i] = bytes(c)
hdr[65] = 4
hdr[66:68] = struct.pack("<H", bpl)
body = bytearray()
expect = {}
for y in range(h):
    idx = [(x + y) % 16 for x in range(w)]
    for x in range(w):
        expect[(x, y)] = ega[idx[x]]
    scan = bytearray()
    for p in range(4):
        plane = bytearray(bpl)
        for x in range(w):
            if idx[x] >> p & 1:
                plane[x // 8] |= 0x80 >> (x % 8)
        scan += plane
    body += pcx_rle(bytes(scan))
open("pcx4planes_16x8.pcx", "wb").write(bytes(hdr) + bytes(body))

# JPEGs whose Exif data says how to turn them upright: a quarter turn clockwise (6) and
# counter-clockwise (8).
exif = Image.Exif()
exif[0x0112] = 6
photo.resize((48, 32)).save("jpeg_exif6_48x32.jpg", quality=95, exif=exif.tobytes())
exif[0x0112] = 8
photo.resize((48, 32)).save("jpeg_exif8_48x32.jpg", quality=95, exif=exif.tobytes())

for name, size in [("photo_640x480.png", (640, 480)), ("flat_text_640x480.png", (640, 480)),
                   ("palette_alpha_640x80.png", (640, 80)), ("bmp4_rle_8x4.bmp", (8, 4)),
                   ("pcx24_64x48.pcx", (64, 48)), ("pcx4planes_16x8.pcx", (16, 8)),
                   ("bmp16_565_64x48.bmp", (64, 48)), ("bmp32_alpha_64x48.bmp", (64, 48)),
                   ("bmp1_core_64x48.bmp", (64, 48)), ("png16_64x48.png", (64, 48)),
                   ("png_grey_alpha_64x48.png", (64, 48)), ("png_interlaced_64x48.png", (64, 48)),
                   ("jpeg_exif6_48x32.jpg", (48, 32)), ("jpeg_exif8_48x32.jpg", (48, 32))]:
    im = Image.open(name)
    im.load()
    assert im.size == size, (name, im.size)
im = Image.open("pcx4planes_16x8.pcx").convert("RGB")
for (x, y), c in expect.items():
    assert im.getpixel((x, y)) == c, ("pcx4planes", x, y, im.getpixel((x, y)), c)
PYEOF
ls -l

#!/usr/bin/env bash
# The resize of `convert` on flat artwork with text and on a photo, against ImageMagick.
#
# Sources, made here with PIL: flat artwork with text at 800x600 (to the full-screen logo,
# 640x480) and 1280x160 (to the small logo, 640x80), and a photograph stand-in at 1600x1200
# (full-screen). Each goes to a 16-colour logo through
#   quilmark-cli convert --fit stretch --content auto | photo | artwork
#   ImageMagick convert -resize WxH! -colors 16
# and the logo, after the firmware's 6-bit step, is compared with two references made by PIL's
# Lanczos resize: one of the sRGB values as they are, one in linear light. PSNR over RGB (dB) and
# SSIM of the luma (11x11 Gaussian window, sigma 1.5), higher is better. Prints one markdown table.
#
# Usage: bench/artwork_bench.sh [BUILD_DIR]   (default build/; needs imagemagick, python3-pil,
#        python3-numpy, fonts-dejavu-core)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli=$build/cli/quilmark-cli
PY=/usr/bin/python3
[ -x "$cli" ] || { echo "artwork_bench: $cli missing (build first)" >&2; exit 1; }
command -v convert >/dev/null || { echo "artwork_bench: ImageMagick missing" >&2; exit 1; }
"$PY" -c 'import PIL, numpy' 2>/dev/null || { echo "artwork_bench: python3-pil or python3-numpy missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$PY" - "$work" <<'PYEOF'
import sys
from PIL import Image, ImageDraw, ImageFont
out = sys.argv[1]
def font(size):
    for path in ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"):
        try:
            return ImageFont.truetype(path, size)
        except OSError:
            pass
    return ImageFont.load_default()
def artwork(w, h, lines):
    im = Image.new("RGB", (w, h), (250, 250, 245))
    d = ImageDraw.Draw(im)
    d.rectangle([0, 0, w, h // 6], fill=(20, 60, 140))
    d.ellipse([w * 3 // 4, h // 3, w - w // 20, h - h // 10], fill=(220, 40, 40))
    d.rectangle([w // 20, h - h // 5, w // 2, h - h // 12], fill=(40, 150, 60))
    size = max(10, h // (3 * len(lines) + 2))
    f = font(size)
    y = h // 5
    for text in lines:
        d.text((w // 20, y), text, fill=(10, 10, 10), font=f)
        y += size * 3 // 2
    # Thin rules, one and two pixels wide.
    for i in range(6):
        d.line([w // 20, h // 6 + 4 + 3 * i, w // 2, h // 6 + 4 + 3 * i], fill=(10, 10, 10), width=1 + i % 2)
    return im
artwork(800, 600, ["ZOQBIOS 8 SETUP", "Press DEL to enter setup", "F12: boot menu", "v1.01 2026"]).save(out + "/artwork_800x600.png")
artwork(1280, 160, ["ACME MAINBOARD  -  F2 SETUP  F12 BOOT"]).save(out + "/artwork_1280x160.png")
PYEOF
"$PY" bench/bench_photo.py 1600 1200 "$work/photo_1600x1200.png"

# name | file | kind | width | height
sources=(
    "artwork with text 800x600|$work/artwork_800x600.png|oem|640|480"
    "artwork with text 1280x160|$work/artwork_1280x160.png|small|640|80"
    "photo 1600x1200|$work/photo_1600x1200.png|oem|640|480"
)

# "psnr_srgb ssim_srgb psnr_linear ssim_linear" of a logo against the source.
measure() {
    "$PY" - "$@" <<'PYEOF'
import math, sys
import numpy as np
from PIL import Image
logo_path, source_path, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
six = [((v >> 2) << 2) | (v >> 6) for v in range(256)]
logo = np.asarray(Image.open(logo_path).convert("RGB").point(six * 3), dtype=np.float64)
src = Image.open(source_path).convert("RGB")
ref_srgb = np.asarray(src.resize((w, h), Image.LANCZOS), dtype=np.float64)
a = np.asarray(src, dtype=np.float64) / 255.0
lin = np.where(a <= 0.04045, a / 12.92, ((a + 0.055) / 1.055) ** 2.4)
chan = [np.asarray(Image.fromarray(lin[:, :, c].astype(np.float32), "F").resize((w, h), Image.LANCZOS))
        for c in range(3)]
lin = np.clip(np.stack(chan, axis=2), 0, 1)
ref_lin = np.where(lin <= 0.0031308, lin * 12.92, 1.055 * lin ** (1 / 2.4) - 0.055) * 255.0
def psnr(x, y):
    mse = np.mean((x - y) ** 2)
    return 99.0 if mse == 0 else 10 * math.log10(255.0 ** 2 / mse)
g = np.exp(-((np.arange(11) - 5) ** 2) / (2 * 1.5 ** 2))
g /= g.sum()
def blur(img):
    img = np.apply_along_axis(lambda r: np.convolve(r, g, mode="valid"), 1, img)
    return np.apply_along_axis(lambda c: np.convolve(c, g, mode="valid"), 0, img)
def ssim(x, y):
    lx = x @ [0.299, 0.587, 0.114]
    ly = y @ [0.299, 0.587, 0.114]
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    mx, my = blur(lx), blur(ly)
    sxx = blur(lx * lx) - mx * mx
    syy = blur(ly * ly) - my * my
    sxy = blur(lx * ly) - mx * my
    m = ((2 * mx * my + c1) * (2 * sxy + c2)) / ((mx * mx + my * my + c1) * (sxx + syy + c2))
    return float(m.mean())
print("%.2f %.4f %.2f %.4f" % (psnr(logo, ref_srgb), ssim(logo, ref_srgb),
                               psnr(logo, ref_lin), ssim(logo, ref_lin)))
PYEOF
}

echo "| source | conversion | PSNR vs sRGB ref (dB) | SSIM vs sRGB ref | PSNR vs linear ref (dB) | SSIM vs linear ref |"
echo "|---|---|---|---|---|---|"
for entry in "${sources[@]}"; do
    IFS='|' read -r name file kind w h <<<"$entry"
    for content in auto photo artwork; do
        out=$work/ours_$content.bmp
        "$cli" -q convert "$file" --kind "$kind" --fit stretch --content "$content" -o "$out" --force ${QM_EXTRA:-}
        read -r ps ss pl sl <<<"$(measure "$out" "$file" "$w" "$h")"
        echo "| $name | quilmark-cli --content $content | $ps | $ss | $pl | $sl |"
    done
    convert "$file" -resize "${w}x${h}!" -colors 16 "BMP3:$work/magick.bmp"
    read -r ps ss pl sl <<<"$(measure "$work/magick.bmp" "$file" "$w" "$h")"
    echo "| $name | ImageMagick -resize ${w}x${h}! -colors 16 | $ps | $ss | $pl | $sl |"
done

#!/usr/bin/env bash
# Quality and speed of picture conversion, side by side with ImageMagick.
#
# Quality: each picture goes to a logo through `quilmark-cli convert` and through ImageMagick
# (-resize, -extent on the background, -colors 16, then the same 6-bit step the firmware takes:
# each intensity keeps its top six bits). Both are compared with the source at the logo's size by
# PSNR (RGB, dB): the source itself where it already has a logo's size or is letterboxed at its
# own size, otherwise the source resized by PIL (Lanczos, sRGB). Once with dithering as each tool
# does it by default, once without (--no-dither, +dither).
#
# Speed: a 12-megapixel JPEG to a replaced ROM (quilmark-cli replace --convert, the whole
# process: decode, fit, quantise, GRFX, rebuild, write) against the ImageMagick conversion alone
# (to the 16-colour BMP), and our convert alone. Median of 7 alternating runs on cores 13-14.
#
# Usage: bench/picture_bench.sh [BUILD_DIR]   (default build/; needs imagemagick, python3-pil)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli=$build/cli/quilmark-cli
sample=$build/cli/quilmark-sample
PY=/usr/bin/python3
for tool in "$cli" "$sample"; do
    [ -x "$tool" ] || { echo "picture_bench: $tool missing (build first)" >&2; exit 1; }
done
command -v convert >/dev/null || { echo "picture_bench: ImageMagick missing" >&2; exit 1; }
"$PY" -c 'import PIL' 2>/dev/null || { echo "picture_bench: python3-pil missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pin="taskset -c 13-14"
"$sample" "$work" >/dev/null

# Pictures: the round-trip fixtures, and two large photographs made here (PIL) that need
# resizing: 1600x1200 and the 12-megapixel 4000x3000 JPEG of the speed run.
"$PY" bench/bench_photo.py 1600 1200 "$work/photo_1600x1200.png"
"$PY" bench/bench_photo.py 4000 3000 "$work/photo_12mp.jpg"

data=tests/data
# name | file | kind | how the reference is made (source, or lanczos to the logo size)
pictures=(
    "PNG photo|$data/convert/photo_640x480.png|oem|source"
    "PNG flat colours and text|$data/convert/flat_text_640x480.png|oem|source"
    "24-bit BMP (small logo)|$data/pictures/bmp24_100x80.bmp|small|source"
    "progressive JPEG|$data/pictures/jpeg_progressive_640x480.jpg|oem|source"
    "palette PNG, transparency (small)|$data/convert/palette_alpha_640x80.png|small|source"
    "1-bit BMP (small logo)|$data/pictures/bmp1_100x80.bmp|small|source"
    "RLE8 BMP (small logo)|$data/pictures/bmp8_100x80_rle.bmp|small|source"
    "PNG photo 1600x1200, resized|$work/photo_1600x1200.png|oem|lanczos"
    "JPEG photo 4000x3000, resized|$work/photo_12mp.jpg|oem|lanczos"
)

# PSNR of a logo against the reference, after the 6-bit step on the logo.
psnr() {
    "$PY" - "$@" <<'PYEOF'
import math, sys
from PIL import Image, ImageChops
logo_path, source_path, how, w, h = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
logo = Image.open(logo_path).convert("RGB")
six = [((v >> 2) << 2) | (v >> 6) for v in range(256)]
logo = logo.point(six * 3)
src = Image.open(source_path).convert("RGBA")
if how == "lanczos":
    ref = src.convert("RGB").resize((w, h), Image.LANCZOS)
else:
    ref = Image.new("RGB", (w, h), (0, 0, 0))
    ref.paste(src, ((w - src.width) // 2, (h - src.height) // 2), src)
diff = ImageChops.difference(logo, ref)
hist = diff.histogram()
sq = sum(hist[c * 256 + d] * d * d for c in range(3) for d in range(256))
mse = sq / (3.0 * w * h)
print("99.00" if mse == 0 else "%.2f" % (10 * math.log10(255 * 255 / mse)))
PYEOF
}

echo "Quality: PSNR against the source at the logo's size (dB; higher is better)"
echo
echo "| picture | quilmark (dither) | ImageMagick (dither) | quilmark --no-dither | ImageMagick +dither |"
echo "|---|---|---|---|---|"
for entry in "${pictures[@]}"; do
    IFS='|' read -r name file kind how <<<"$entry"
    if [ "$kind" = small ]; then w=640; h=80; else w=640; h=480; fi
    row="| $name"
    for dither in on off; do
        flag=(); imflag=()
        [ $dither = off ] && flag=(--no-dither) && imflag=(+dither)
        "$cli" -q convert "$file" --kind "$kind" -o "$work/ours.bmp" --force "${flag[@]}"
        convert "$file" -background black -alpha remove -resize "${w}x${h}" -gravity center \
            -extent "${w}x${h}" "${imflag[@]}" -colors 16 -type TrueColor PNG24:"$work/im.png"
        ours=$(psnr "$work/ours.bmp" "$file" "$how" $w $h)
        im=$(psnr "$work/im.png" "$file" "$how" $w $h)
        row="$row | $ours | $im"
    done
    # Columns: ours dither, IM dither, ours no-dither, IM no-dither.
    IFS='|' read -r _ n a b c d <<<"$row"
    echo "| $name | $a | $b | $c | $d |" | sed 's/  */ /g'
done

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); awk "BEGIN {print $e - $s}"; }

big=$work/photo_12mp.jpg
: > "$work/t_replace"; : > "$work/t_convert"; : > "$work/t_magick"
for i in 1 2 3 4 5 6 7; do
    seconds $pin "$cli" -q replace "$work/sample.rom" "$big" --kind oem -o "$work/new.rom" --force \
        --convert >> "$work/t_replace"
    seconds $pin convert "$big" -resize 640x480 -background black -gravity center -extent 640x480 \
        -colors 16 -type Palette BMP3:"$work/im.bmp" >> "$work/t_magick"
    seconds $pin "$cli" -q convert "$big" --kind oem -o "$work/ours.bmp" --force >> "$work/t_convert"
done
"$cli" verify "$work/new.rom" >/dev/null || { echo "picture_bench: the replaced ROM does not verify" >&2; exit 1; }
echo
echo "Speed: 12-megapixel JPEG (4000x3000), median of 7 runs, seconds (cores 13-14)"
echo
echo "| run | seconds |"
echo "|---|---|"
printf '| quilmark-cli replace --convert (whole process, to a verified ROM) | %.3f |\n' "$(median < "$work/t_replace")"
printf '| quilmark-cli convert (to the 16-colour BMP) | %.3f |\n' "$(median < "$work/t_convert")"
printf '| ImageMagick convert -resize -extent -colors 16 (to a 16-colour BMP) | %.3f |\n' "$(median < "$work/t_magick")"

#!/usr/bin/env bash
# Makes the GIF, WebP and TIFF fixtures of the picture decoders with ImageMagick, from the
# convert tests' sources. Running it again gives pictures of the same pixels.
set -euo pipefail
cd "$(dirname "$0")"
src=../convert
convert "$src/photo_640x480.png" -resize '64x48!' gif_64x48.gif
convert "$src/photo_640x480.png" -resize '64x48!' -interlace GIF gif_interlaced_64x48.gif
convert "$src/palette_alpha_640x80.png" -resize '64x8!' -filter point gif_transparent_64x8.gif
# Two frames: the first red, the second blue and smaller; the first frame is the picture.
convert -size 32x24 xc:red \( -size 16x12 xc:blue -repage 32x24+8+6 \) -delay 10 gif_animated_32x24.gif
convert "$src/photo_640x480.png" -resize '64x48!' -quality 80 webp_lossy_64x48.webp
convert "$src/bmp32_alpha_64x48.bmp" -define webp:lossless=true webp_lossless_alpha_64x48.webp
convert "$src/photo_640x480.png" -resize '64x48!' -compress lzw tiff_lzw_64x48.tif
convert "$src/photo_640x480.png" -resize '64x48!' -type Palette -compress none tiff_palette_64x48.tif
convert "$src/bmp32_alpha_64x48.bmp" -compress zip tiff_alpha_64x48.tif
convert "$src/photo_640x480.png" -resize '64x48!' -colorspace gray -depth 16 tiff_grey16_64x48.tif
convert "$src/photo_640x480.png" -resize '64x48!' -define tiff:tile-geometry=16x16 tiff_tiled_64x48.tif

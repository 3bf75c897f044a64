#!/usr/bin/env bash
# Takes docs/screenshot.png (Chinese texts) and docs/screenshot-en.png (English texts, a PNG
# dropped on the window and shown converted): the desktop program on the sample ROM under a
# virtual X display (Xvfb), with the full-screen logo chosen so the hint and the preview show.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
build=${QUILMARK_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target quilmark quilmark-sample >/dev/null
if [[ ! -f sample/sample.rom ]]; then
  "$build"/cli/quilmark-sample sample >/dev/null
fi

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
# shot FILE LANG: no desktop session, a plain X server at 96 dpi, Qt's own style and the
# system's UI font; LANG is QUILMARK_LANG (empty: the Chinese texts).
shot() {
  local out=$1 lang=$2
  mkdir -p "$(dirname "$out")"
  rm -f "$out"
  XDG_RUNTIME_DIR=$runtime QUILMARK_SCREENSHOT="$out" QUILMARK_LANG="$lang" \
    xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" \
    env -u QT_QPA_PLATFORM "$build"/desktop/quilmark sample/sample.rom
  [[ -s "$out" ]] || { echo "screenshot: $out was not written" >&2; exit 1; }
  echo "screenshot: wrote $out"
}
shot "${1:-docs/screenshot.png}" ""
# In English, with a PNG dropped on the window: the preview shows it converted.
/usr/bin/python3 - sample/picture.png <<'PY'
import sys
from PIL import Image
im = Image.new("RGB", (400, 300))
im.putdata([(x * 255 // 400, y * 255 // 300, (x + y) % 256) for y in range(300) for x in range(400)])
im.save(sys.argv[1])
PY
QUILMARK_SCREENSHOT_PICTURE="sample/picture.png" shot "${2:-docs/screenshot-en.png}" en

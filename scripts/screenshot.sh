#!/usr/bin/env bash
# Takes the screenshots in docs/: the desktop program on the sample ROM under a virtual X display
# (Xvfb), with the full-screen logo chosen so the hint and the preview show.
#   docs/screenshot.png         Chinese (a zh_CN locale)
#   docs/screenshot-en.png      English (the C locale), a PNG dropped on the window and converted
#   docs/screenshot-zoom.png    English, the window made larger and the preview at 1:1
#   docs/screenshot-scale2.png  Chinese at QT_SCALE_FACTOR=2 on a 1600x1000 screen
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
chmod 700 "$runtime"
# shot FILE LOCALE SCREEN [VAR=VALUE...]: no desktop session, a plain X server at 96 dpi, Qt's
# own style and the system's UI font, settings of its own (no language chosen before).
shot() {
  local out=$1 locale=$2 screen=$3
  shift 3
  mkdir -p "$(dirname "$out")"
  rm -f "$out"
  env XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime/config" LANG="$locale" LC_ALL= LC_MESSAGES= \
    QUILMARK_SCREENSHOT="$out" "$@" \
    xvfb-run -a -s "-screen 0 ${screen}x24 -dpi 96" \
    env -u QT_QPA_PLATFORM -u QUILMARK_LANG "$build"/desktop/quilmark sample/sample.rom
  [[ -s "$out" ]] || { echo "screenshot: $out was not written" >&2; exit 1; }
  echo "screenshot: wrote $out"
}
shot "docs/screenshot.png" zh_CN.UTF-8 1280x800
# In English, with a PNG dropped on the window: the preview shows it converted.
/usr/bin/python3 - sample/picture.png <<'PY'
import sys
from PIL import Image
im = Image.new("RGB", (400, 300))
im.putdata([(x * 255 // 400, y * 255 // 300, (x + y) % 256) for y in range(300) for x in range(400)])
im.save(sys.argv[1])
PY
shot "docs/screenshot-en.png" C.UTF-8 1280x800 QUILMARK_SCREENSHOT_PICTURE=sample/picture.png
shot "docs/screenshot-zoom.png" C.UTF-8 1600x1000 QUILMARK_SCREENSHOT_PICTURE=sample/picture.png \
  QUILMARK_SCREENSHOT_SIZE=1560x900 QUILMARK_SCREENSHOT_ZOOM=1
shot "docs/screenshot-scale2.png" zh_CN.UTF-8 1600x1000 QT_SCALE_FACTOR=2

#!/usr/bin/env bash
# The main job: builds what is missing, makes the sample ROM and pictures when they are missing,
# puts the sample pictures into the sample ROM with quilmark-cli (full-screen logo, then small
# logo), saves the new logos back as pictures, and lists and verifies the new ROM. With a display
# and the desktop program built, it then opens the new ROM in the dialog.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
build=${QUILMARK_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target quilmark-cli quilmark-sample >/dev/null
cli=$build/cli/quilmark-cli

if [[ ! -f sample/sample.rom || ! -f sample/logo_640x480.bmp || ! -f sample/logo_640x80.bmp ]]; then
  "$build"/cli/quilmark-sample --force sample >/dev/null
  echo "demo: made the sample ROM and pictures in sample/"
fi

mkdir -p out
echo "demo: replacing the full-screen logo of sample/sample.rom with sample/logo_640x480.bmp"
"$cli" replace sample/sample.rom --kind oem sample/logo_640x480.bmp -o out/sample_oem.rom --force
echo "demo: replacing the small logo with sample/logo_640x80.bmp"
"$cli" replace out/sample_oem.rom --kind small sample/logo_640x80.bmp -o out/sample_new.rom --force
"$cli" save-logo out/sample_new.rom --kind oem -o out/logo_oem.bmp --force
"$cli" save-logo out/sample_new.rom --kind small -o out/logo_small.bmp --force

echo
"$cli" info out/sample_new.rom
echo
"$cli" verify out/sample_new.rom

echo
echo "demo: files"
echo "  sample/sample.rom         the sample ROM (1 MiB, both logos, extended boot block)"
echo "  sample/logo_640x480.bmp   the new full-screen logo (16 colours)"
echo "  sample/logo_640x80.bmp    the new small logo (16 colours)"
echo "  out/sample_oem.rom        the ROM with the new full-screen logo"
echo "  out/sample_new.rom        the ROM with both new logos"
echo "  out/logo_oem.bmp, out/logo_small.bmp   the logos read back from out/sample_new.rom"

# The desktop program, when it is built and there is a display to show it on.
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  cmake --build "$build" -j "$jobs" --target quilmark >/dev/null 2>&1 || true
  gui=$build/desktop/quilmark
  if [[ -x "$gui" ]]; then
    echo "demo: opening out/sample_new.rom in $gui"
    "$gui" out/sample_new.rom
  fi
fi

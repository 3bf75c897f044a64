#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need. Idempotent: does nothing
# (and prints nothing) when every package is already there.
set -euo pipefail

packages=(
  cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev
  lhasa jlha-utils imagemagick python3-pil python3-numpy fonts-dejavu-core
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev fonts-noto-cjk xvfb xauth
  qt6-l10n-tools qt6-translations-l10n  # the desktop program's translations, and Qt's own
  libpng-dev libjpeg62-turbo-dev libturbojpeg0-dev libimagequant-dev libstb-dev pkg-config
  libgif-dev libwebp-dev libtiff-dev  # GIF, WebP and TIFF pictures in
  libcli11-dev nlohmann-json3-dev help2man dpkg-dev file lintian
  clang libfuzzer-14-dev zstd
  zlib1g-dev libzstd-dev  # the in-process peers of the codec benchmark
  emscripten chromium nodejs  # the browser page (scripts/build-web.sh), its test and benchmark
  pigz  # the threaded peer of the codec benchmark (bench/lzh_threads.sh)
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# npm comes with Debian's npm package or inside another Node.js build: only its command counts.
command -v npm >/dev/null 2>&1 || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

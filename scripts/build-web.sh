#!/usr/bin/env bash
# Builds the browser page out/web/quilmark.html: the ROM library, the rebuild, the logo layer,
# the picture layer and the controller compiled to WebAssembly with Debian's emscripten, and the
# page with its script, styles and the module inlined into one file that works from file://.
#
# The picture layer's libraries (zlib, libpng, libjpeg-turbo, libimagequant) are built from
# Debian's source packages, fetched with `apt-get source` through an apt configuration of this
# build's own (a deb-src copy of the system's Debian entries, lists under out/web/apt): the
# system's sources are never changed. Each library is built once and kept under out/web/libs
# with the version it came from (out/web/libs/VERSIONS).
#
#   scripts/build-web.sh            build (or bring up to date) out/web/quilmark.html
#   QM_WEB_OUT=DIR                  build somewhere else than out/web
#   QM_WEB_JOBS=N                   parallel compiles (default 4)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${QM_WEB_OUT:-$root/out/web}
jobs=${QM_WEB_JOBS:-4}
# Debian's emscripten runs its optimiser with the system's Node, which finds acorn only here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

say() { echo "build-web: $*" >&2; }
fail() { say "$*"; exit 1; }

command -v emcc >/dev/null || fail "emcc not found (Debian package emscripten; scripts/setup.sh installs it)"
command -v emcmake >/dev/null || fail "emcmake not found (Debian package emscripten)"

libs=$out/libs
prefix=$libs/prefix
mkdir -p "$prefix/include" "$prefix/lib"

# The source packages, in the order they are built (tiff uses zlib and libjpeg-turbo).
packages=(zlib libpng1.6 libjpeg-turbo libimagequant giflib libwebp tiff)

# --- fetching -------------------------------------------------------------------------------
apt_dir=$out/apt
apt_opts=()
apt_ready=0
prepare_apt() {
    [ $apt_ready -eq 1 ] && return 0
    command -v apt-get >/dev/null || fail "apt-get not found: the libraries come from Debian's source packages"
    command -v dpkg-source >/dev/null || fail "dpkg-source not found (Debian package dpkg-dev)"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
    # deb-src twins of the Debian entries the system already uses (same mirror, same suites).
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT) $(TARGET_OF)' 2>/dev/null |
        awk '$4 == "deb" { print $1, $2, $3 }' | sort -u |
        while read -r uri suite component; do
            echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite $component"
        done | grep -E '/debian(-security)?/? ' > "$apt_dir/sources.list" || true
    [ -s "$apt_dir/sources.list" ] ||
        fail "no Debian archive among the system's apt sources: cannot fetch the libraries' source packages"
    apt_opts=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=$apt_dir/parts"
              -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
              -o Debug::NoLocking=1 -o APT::Sandbox::User=root -q)
    say "fetching the source package lists ($(wc -l < "$apt_dir/sources.list") entries, private to this build)"
    if ! apt-get "${apt_opts[@]}" update > "$apt_dir/update.log" 2>&1; then
        tail -5 "$apt_dir/update.log" >&2
        fail "could not fetch Debian's source package lists (network or mirror down?); see $apt_dir/update.log"
    fi
    apt_ready=1
}

# fetch PACKAGE: unpacks the source package into $out/src/PACKAGE-VERSION and prints that folder.
fetch() {
    local pkg=$1 dir
    prepare_apt
    mkdir -p "$out/src"
    if ! (cd "$out/src" && apt-get "${apt_opts[@]}" source "$pkg") > "$out/src/$pkg.log" 2>&1; then
        tail -5 "$out/src/$pkg.log" >&2
        fail "apt-get source $pkg failed; see $out/src/$pkg.log"
    fi
    dir=$(cd "$out/src" && ls -d "$pkg"-*/ 2>/dev/null | sort -V | tail -1)
    dir=${dir%/}
    [ -n "$dir" ] || fail "apt-get source $pkg unpacked nothing; see $out/src/$pkg.log"
    # The version as the .dsc names it (epoch and Debian revision included).
    local version
    version=$(awk '/^Version:/ { print $2; exit }' "$out/src/${pkg}"_*.dsc 2>/dev/null | sort -V | tail -1)
    echo "$pkg $version" > "$out/src/$dir.version"
    echo "$out/src/$dir"
}

# --- building ---------------------------------------------------------------------------------
# compile_all OUT.a FLAGS... -- FILES...: the files compiled in parallel, archived into OUT.a.
compile_all() {
    local archive=$1; shift
    local flags=()
    while [ "$1" != "--" ]; do flags+=("$1"); shift; done
    shift
    local objdir
    objdir=$(mktemp -d "$libs/obj.XXXXXX")
    printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
        'emcc -O2 "$@" -c "{}" -o "'"$objdir"'/$(basename "{}" .c).o"' _ "${flags[@]}" ||
        fail "compiling $(basename "$archive") failed (the compiler's words are above)"
    rm -f "$archive"
    emar rcs "$archive" "$objdir"/*.o
    rm -rf "$objdir"
}

build_zlib() {
    local src=$1
    compile_all "$prefix/lib/libz.a" -I"$src" -DHAVE_UNISTD_H -DHAVE_STDARG_H -- \
        "$src"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c
    cp "$src"/zlib.h "$src"/zconf.h "$prefix/include/"
}

build_libpng1.6() {
    local src=$1
    cp "$src/scripts/pnglibconf.h.prebuilt" "$src/pnglibconf.h"
    compile_all "$prefix/lib/libpng.a" -I"$src" -I"$prefix/include" -DPNG_ARM_NEON_OPT=0 -- \
        "$src"/{png,pngerror,pngget,pngmem,pngpread,pngread,pngrio,pngrtran,pngrutil,pngset,pngtrans,pngwio,pngwrite,pngwtran,pngwutil}.c
    cp "$src"/png.h "$src"/pngconf.h "$src"/pnglibconf.h "$prefix/include/"
}

build_libjpeg-turbo() {
    local src=$1 b=$libs/build-jpeg
    rm -rf "$b"
    emcmake cmake -S "$src" -B "$b" -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF \
        -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
        -DSIZE_T=4 -DHAVE_SIZE_T=TRUE -DCMAKE_INSTALL_PREFIX="$prefix" > "$b.log" 2>&1 || { tail -20 "$b.log" >&2; fail "libjpeg-turbo: configure failed"; }
    cmake --build "$b" -j "$jobs" --target jpeg-static >> "$b.log" 2>&1 || { tail -20 "$b.log" >&2; fail "libjpeg-turbo: build failed"; }
    cp "$b/libjpeg.a" "$prefix/lib/"
    cp "$src"/jpeglib.h "$src"/jerror.h "$src"/jmorecfg.h "$b"/jconfig.h "$prefix/include/"
    rm -rf "$b"
}

build_libimagequant() {
    local src=$1
    compile_all "$prefix/lib/libimagequant.a" -I"$src" -DNDEBUG -std=c99 -- \
        "$src"/{blur,kmeans,libimagequant,mediancut,mempool,nearest,pam}.c
    cp "$src"/libimagequant.h "$prefix/include/"
}

build_giflib() {
    local src=$1
    compile_all "$prefix/lib/libgif.a" -I"$src" -- \
        "$src"/{dgif_lib,egif_lib,gifalloc,gif_err,gif_font,gif_hash,openbsd-reallocarray,quantize}.c
    cp "$src"/gif_lib.h "$prefix/include/"
}

# cmake_lib NAME SOURCE ARGS...: configures, builds and installs a CMake project into $prefix.
cmake_lib() {
    local name=$1 src=$2 b=$libs/build-$1
    shift 2
    rm -rf "$b"
    emcmake cmake -S "$src" -B "$b" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_INSTALL_PREFIX="$prefix" "$@" > "$b.log" 2>&1 || { tail -20 "$b.log" >&2; fail "$name: configure failed"; }
    cmake --build "$b" -j "$jobs" >> "$b.log" 2>&1 || { tail -20 "$b.log" >&2; fail "$name: build failed"; }
    cmake --install "$b" >> "$b.log" 2>&1 || { tail -20 "$b.log" >&2; fail "$name: install failed"; }
    rm -rf "$b"
}

build_libwebp() {
    local off=()
    for tool in ANIM_UTILS CWEBP DWEBP GIF2WEBP IMG2WEBP VWEBP WEBPINFO WEBPMUX EXTRAS; do
        off+=(-DWEBP_BUILD_$tool=OFF)
    done
    cmake_lib libwebp "$1" "${off[@]}" -DWEBP_ENABLE_SIMD=OFF
}

build_tiff() {
    # TIFF with the zlib and libjpeg-turbo above; CMake's size check misreads size_t here.
    cmake_lib tiff "$1" -DSIZEOF_SIZE_T=4 -DHAVE_SIZEOF_SIZE_T=TRUE -Dtiff-tools=OFF \
        -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF -Dzlib=ON -Djpeg=ON \
        -Dold-jpeg=OFF -Djpeg12=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Djbig=OFF -Dlerc=OFF \
        -Dlibdeflate=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
        -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" -DJPEG_INCLUDE_DIR="$prefix/include"
}

for pkg in "${packages[@]}"; do
    stamp=$libs/$pkg.version
    [ -s "$stamp" ] && continue
    prepare_apt
    say "building $pkg from its Debian source package"
    src=$(fetch "$pkg")
    "build_$pkg" "$src"
    cp "$src.version" "$stamp"
    say "built $(cat "$stamp")"
done
for pkg in "${packages[@]}"; do cat "$libs/$pkg.version"; done > "$libs/VERSIONS"

# stb's resizer is one header, the same one the native build uses.
stb=$libs/stb-include
if [ ! -f "$stb/stb/stb_image_resize.h" ]; then
    [ -f /usr/include/stb/stb_image_resize.h ] || fail "stb_image_resize.h not found (Debian package libstb-dev)"
    mkdir -p "$stb/stb"
    cp /usr/include/stb/stb_image_resize.h "$stb/stb/"
fi

# --- the page ---------------------------------------------------------------------------------
build=$out/build
if [ ! -f "$build/CMakeCache.txt" ]; then
    emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DQUILMARK_WEB_PREFIX="$prefix" -DQUILMARK_WEB_STB="$stb" \
        -DQUILMARK_WEB_OUT="$out" > "$out/configure.log" 2>&1 ||
        { tail -30 "$out/configure.log" >&2; fail "configuring the WebAssembly build failed; see $out/configure.log"; }
fi
# A page that could not be built again is taken away, so that no test runs an old one.
cmake --build "$build" -j "$jobs" --target quilmark_page > "$out/build.log" 2>&1 ||
    { grep -E "error|Error" "$out/build.log" | head -30 >&2; rm -f "$out/quilmark.html"
      fail "building the page failed; see $out/build.log"; }

page=$out/quilmark.html
size=$(stat -c %s "$page")
limit=$((8 * 1024 * 1024))
[ "$size" -le "$limit" ] || fail "$page is $size bytes, more than the 8 MiB a page may have"
say "$page: $size bytes (libraries: $(tr '\n' ',' < "$libs/VERSIONS" | sed 's/,$//; s/,/, /g'))"

# --- the npm packages the page's test and benchmark drive Chromium with ----------------------
# Installed from tests/web's lock file into out/web/npm, again only when the lock changes.
npm_dir=$out/npm
lock=$root/tests/web/package-lock.json
if ! cmp -s "$lock" "$npm_dir/package-lock.json" ||
   [ ! -f "$npm_dir/node_modules/playwright-core/package.json" ]; then
    command -v npm >/dev/null || fail "npm not found: the page's test needs it (scripts/setup.sh)"
    rm -rf "$npm_dir"
    mkdir -p "$npm_dir"
    cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$npm_dir/"
    (cd "$npm_dir" && npm ci --no-audit --no-fund --loglevel=error > npm.log 2>&1) ||
        { tail -5 "$npm_dir/npm.log" >&2; rm -f "$npm_dir/package-lock.json";
          fail "npm ci in $npm_dir failed (is the npm registry reachable?); see $npm_dir/npm.log"; }
    say "installed $(cd "$npm_dir" && node -p "'playwright-core ' + require('playwright-core/package.json').version") into $npm_dir"
fi

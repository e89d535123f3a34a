#!/usr/bin/env bash
# Builds the libraries of the browser build from Debian's own source packages with Debian's
# emscripten, each static into a cache folder outside the work tree keyed by its Debian version
# and its recipe (~/.cache/kelvaro-web/<source>-<version>-<digest>/), and reuses a finished one on
# the next run.
# No emscripten "ports": they download from elsewhere. Writes $CACHE/prefixes.cmake, which the
# web build (cmake/WebDependencies.cmake) reads to find them.
#
# Environment: KELVARO_WEB_CACHE (the cache folder), KELVARO_WEB_JOBS (libraries built at once,
# 4, each with two compilers: eight at most).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CACHE="${KELVARO_WEB_CACHE:-$HOME/.cache/kelvaro-web}"
JOBS="${KELVARO_WEB_JOBS:-4}"
# Debian's emcc finds its JavaScript modules only through NODE_PATH when another Node.js comes
# first on PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
mkdir -p "$CACHE"

SUDO=()
[[ $(id -u) -ne 0 ]] && SUDO=(sudo)
export DEBIAN_FRONTEND=noninteractive

# --- the toolchain and the tools the source builds need -------------------------------------
TOOLS=(emscripten dpkg-dev tcl cmake ninja-build make pkg-config m4 xz-utils brotli gzip python3 optipng pngquant python3-fonttools)
missing=()
for p in "${TOOLS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# --- a deb-src entry for the suite the machine runs --------------------------------------------
SUITE="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
has_src() {
  # -q answers 0 on a match even when a listed path is missing.
  grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
updated=0
if ! has_src; then
  echo "Adding a deb-src entry for $SUITE"
  "${SUDO[@]}" tee /etc/apt/sources.list.d/kelvaro-web-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $SUITE $SUITE-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $SUITE-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  "${SUDO[@]}" apt-get update -q
  updated=1
fi
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  [[ $updated == 1 ]] || "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The version apt-get source fetches for a source package (the newest the sources list has).
src_version() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -1
}

# Fetches and unpacks source package $1 into a fresh folder; prints the unpacked tree.
fetch() {
  local pkg=$1 work=$2
  rm -rf "$work" && mkdir -p "$work"
  (cd "$work" && apt-get source -q --only-source "$pkg" >fetch.log 2>&1) || {
    cat "$work/fetch.log" >&2
    return 1
  }
  find "$work" -mindepth 1 -maxdepth 1 -type d | head -1
}


EMCMAKE=(emcmake cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
         -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH
         -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=BOTH -DCMAKE_POLICY_DEFAULT_CMP0074=NEW
         -DCMAKE_C_FLAGS=-O2 -DCMAKE_CXX_FLAGS=-O2)

# build PKG FUNCTION: runs FUNCTION SRC PREFIX in a scratch folder unless the prefix is done.
build() {
  local pkg=$1 fn=$2 prefix="${PREFIX[$1]}"
  if [[ -f "$prefix/.done" ]]; then
    return 0
  fi
  local work="$CACHE/.work/$pkg"
  local log="$CACHE/.work/$pkg.log"
  mkdir -p "$CACHE/.work"
  echo "building $pkg into $prefix (log: $log)"
  local start=$SECONDS
  # In the background and waited for, so that set -e holds inside (it would not on the left
  # of ||).
  (
    set -e
    src="$(fetch "$pkg" "$work")"
    rm -rf "$prefix"
    cd "$src"
    "$fn" "$src" "$prefix"
  ) >"$log" 2>&1 &
  wait $! || {
    echo "FAILED: $pkg (last lines of $log)" >&2
    tail -30 "$log" >&2
    return 1
  }
  touch "$prefix/.done"
  rm -rf "$work"
  echo "built $pkg in $((SECONDS - start)) s"
}

cmake_pkg() { # src prefix cmake-args...
  local src=$1 prefix=$2
  shift 2
  "${EMCMAKE[@]}" -S "$src" -B "$src/_web" -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  cmake --build "$src/_web" --parallel 2
  cmake --install "$src/_web"
}

b_zlib() {
  # Its CMake file wants a Windows resource file Debian's source drops; its configure is fine.
  emconfigure ./configure --static --prefix="$2"
  emmake make -j2 libz.a
  emmake make install
}
b_png() {
  cmake_pkg "$1" "$2" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="${PREFIX[zlib]}" -DCMAKE_PREFIX_PATH="${PREFIX[zlib]}"
}
b_sdl2() {
  cmake_pkg "$1" "$2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
}
b_sdl2_image() {
  cmake_pkg "$1" "$2" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF \
    -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
    -DCMAKE_PREFIX_PATH="${PREFIX[libsdl2]};${PREFIX[libpng1.6]};${PREFIX[zlib]}" \
    -DZLIB_ROOT="${PREFIX[zlib]}" -DPNG_ROOT="${PREFIX[libpng1.6]}"
}
b_freetype() {
  # Its gzip module links the zlib built here (it would otherwise bring a copy of its own).
  cmake_pkg "$1" "$2" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="${PREFIX[zlib]}" -DCMAKE_PREFIX_PATH="${PREFIX[zlib]}"
}
b_sdl2_ttf() {
  cmake_pkg "$1" "$2" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF \
    -DCMAKE_PREFIX_PATH="${PREFIX[libsdl2]};${PREFIX[freetype]}"
}
b_sdl2_mixer() {
  # The game plays WAV only (the generated sounds); every decoder library stays out.
  cmake_pkg "$1" "$2" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_GME=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON \
    -DCMAKE_PREFIX_PATH="${PREFIX[libsdl2]}"
}
b_box2d() {
  # With our settings (web/toolchain/box2d): user data of 64 bits, as on the desktop.
  cmake_pkg "$1" "$2" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF \
    "-DCMAKE_CXX_FLAGS=-O2 -DB2_USER_SETTINGS -I$ROOT/web/toolchain/box2d"
  cp "$ROOT/web/toolchain/box2d/b2_user_settings.h" "$2/include/box2d/"
}
b_sqlite3() {
  # The amalgamation (its generator needs tcl), compiled once without threads or extensions.
  ./configure >/dev/null
  make -j2 sqlite3.c
  mkdir -p "$2/include" "$2/lib"
  emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION=1 -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -c sqlite3.c -o sqlite3.o
  emar rcs "$2/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$2/include/"
}
b_nettle() {
  emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$2" --disable-shared \
    --disable-assembler --disable-public-key --disable-openssl --disable-documentation \
    --disable-fat --disable-x86-aesni --disable-x86-sha-ni
  emmake make -j2 libnettle.a
  mkdir -p "$2/include/nettle" "$2/lib"
  cp libnettle.a "$2/lib/"
  cp ./*.h "$2/include/nettle/"
}
headers_fmt() { mkdir -p "$2" && cp -r include "$2/"; }        # used header-only
headers_json() { mkdir -p "$2" && cp -r single_include/. "$2/include/" 2>/dev/null || cp -r include "$2/"; }

# Prefix of a source package in the cache: its Debian version and a digest of its recipe
# (the function below that builds it, and the common flags), so a changed recipe builds anew.
declare -A PREFIX
declare -A RECIPE=([zlib]=b_zlib [libpng1.6]=b_png [libsdl2]=b_sdl2 [libsdl2-image]=b_sdl2_image
  [freetype]=b_freetype [libsdl2-ttf]=b_sdl2_ttf [libsdl2-mixer]=b_sdl2_mixer [box2d]=b_box2d
  [sqlite3]=b_sqlite3 [nettle]=b_nettle [fmtlib]=headers_fmt [nlohmann-json3]=headers_json)
for pkg in "${!RECIPE[@]}"; do
  v="$(src_version "$pkg")"
  [[ -n "$v" ]] || { echo "no source package $pkg in the sources list" >&2; exit 1; }
  digest="$( { declare -f "${RECIPE[$pkg]}" cmake_pkg; echo "${EMCMAKE[*]}"
               if [[ $pkg == box2d ]]; then cat "$ROOT/web/toolchain/box2d/b2_user_settings.h"; fi; } |
            sha256sum | cut -c1-8)"
  PREFIX[$pkg]="$CACHE/$pkg-${v//:/_}-$digest"
done

# The independent ones first, in parallel (JOBS at a time); then those that need them.
pids=()
run() { build "$@" & pids+=($!); while [[ $(jobs -rp | wc -l) -ge $JOBS ]]; do wait -n || true; done; }
wait_all() {
  local failed=0
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
  pids=()
  [[ $failed == 0 ]] || { echo "a library failed to build" >&2; exit 1; }
}
run zlib b_zlib
run libsdl2 b_sdl2
run box2d b_box2d
run sqlite3 b_sqlite3
run nettle b_nettle
run fmtlib headers_fmt
run nlohmann-json3 headers_json
wait_all
run libpng1.6 b_png
run freetype b_freetype
run libsdl2-mixer b_sdl2_mixer
wait_all
run libsdl2-image b_sdl2_image
run libsdl2-ttf b_sdl2_ttf
wait_all

{
  echo "# Written by scripts/web-deps.sh: the prefixes of the browser build's libraries."
  for pkg in "${!PREFIX[@]}"; do
    key="$(echo "$pkg" | tr 'a-z.-' 'A-Z__')"
    echo "set(KELVARO_WEB_${key} \"${PREFIX[$pkg]}\")"
  done
} >"$CACHE/prefixes.cmake"
echo "web libraries ready in $CACHE"

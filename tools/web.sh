#!/usr/bin/env bash
# The browser build of Vorlix (WebAssembly through Debian's emscripten).
#   bash tools/web.sh build   installs what it needs, builds the libraries from Debian's
#                             source packages once (cached) and the game into build/web/
#   bash tools/web.sh serve   serves build/web/ on 127.0.0.1 and prints the address
#   bash tools/web.sh test    the headless Chromium smoke test on build/web/
#   bash tools/web.sh libraries   only the libraries (tools/test.sh, before its build)
# Environment: VORLIX_WEB_DEPS (library cache, default ~/.cache/vorlix-web),
# VORLIX_WEB_PORT (default 8080).
set -euo pipefail
shopt -s inherit_errexit

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps=${VORLIX_WEB_DEPS:-$HOME/.cache/vorlix-web}
prefix=$deps/prefix
jobs=$(nproc)

# Debian's emscripten runs its optimizer on Debian's acorn and wants node without its
# experimental fetch; python3 directly saves a shell per compiler call in configure checks.
export NODE_PATH=/usr/share/nodejs
export EMSDK_PYTHON=/usr/bin/python3
export NODE_OPTIONS="${NODE_OPTIONS:-} --no-experimental-fetch"

as_root() {
    if [[ $(id -u) -ne 0 ]]; then sudo "$@"; else "$@"; fi
}

install_packages() {
    bash "$root/tools/setup.sh" --web
    # The sources' lines mirror the binary ones, so `apt-get source` finds the same versions.
    local sources=/etc/apt/sources.list.d/vorlix-web-src.sources
    local fresh=0
    if [[ ! -f $sources ]] && ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
            sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$sources" >/dev/null
        else
            sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | as_root tee "${sources%.sources}.list" >/dev/null
            sources=${sources%.sources}.list
        fi
        fresh=1
    fi
    if ((fresh)); then
        as_root apt-get update
    fi
}

# Unpacks a Debian source package into $deps/src/<name> (once) and prints that folder.
fetch_source() {
    local name=$1 where=$deps/src/$1
    if [[ ! -f $where/.unpacked ]]; then
        rm -rf "$where" && mkdir -p "$where"
        # The security archive's mirror may lack sources; the release's version then serves.
        (cd "$where" && { apt-get source --download-only "$name" >&2 ||
            { rm -f ./* && apt-get source --download-only "$name/bookworm" >&2; }; } &&
            dpkg-source --no-check -x ./*.dsc tree >&2 && touch .unpacked) || return 1
    fi
    echo "$where/tree"
}

cmake_library() {
    local name=$1 source
    shift
    source=$(fetch_source "$name")
    emcmake cmake -S "$source" -B "$deps/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/build-$name.log"
    cmake --build "$deps/build/$name" -j "$jobs" >>"$deps/build-$name.log"
    cmake --install "$deps/build/$name" >>"$deps/build-$name.log"
}

# zlib's CMake wants files the Debian tarball lacks; its C files compile on their own.
build_zlib() {
    local source out=$deps/build/zlib
    source=$(fetch_source zlib)
    mkdir -p "$out" "$prefix/lib" "$prefix/include"
    local objects=()
    for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
        trees uncompr zutil; do
        emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$source/$file.c" -o "$out/$file.o"
        objects+=("$out/$file.o")
    done
    emar rcs "$prefix/lib/libz.a" "${objects[@]}"
    cp "$source/zlib.h" "$source/zconf.h" "$prefix/include/"
}

build_libraries() {
    mkdir -p "$deps"
    local stamp=$deps/prefix/.built
    [[ -f $stamp ]] && return 0
    local start=$SECONDS
    echo "Building the libraries into $prefix (once)"
    [[ -f $prefix/lib/libz.a ]] || build_zlib
    [[ -f $prefix/lib/libSDL2.a ]] ||
        cmake_library libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_THREADS=OFF -DSDL_TEST=OFF
    [[ -f $prefix/lib/libpng16.a ]] ||
        cmake_library libpng1.6 -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
            -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
    [[ -f $prefix/lib/libfreetype.a ]] ||
        cmake_library freetype -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
            -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON \
            -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
    [[ -f $prefix/lib/libSDL2_image.a ]] ||
        cmake_library libsdl2-image -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
            -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF \
            -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
            -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
    [[ -f $prefix/lib/libSDL2_ttf.a ]] ||
        cmake_library libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF \
            -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
    [[ -f $prefix/lib/libSDL2_mixer.a ]] ||
        cmake_library libsdl2-mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
            -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
            -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_WAVPACK=OFF
    [[ -f $prefix/lib/libfmt.a ]] ||
        cmake_library fmtlib -DFMT_DOC=OFF -DFMT_TEST=OFF -DFMT_INSTALL=ON
    [[ -f $prefix/lib/libinih.a ]] || build_inih
    touch "$stamp"
    echo "Libraries built in $((SECONDS - start)) s"
}

# inih builds with meson in Debian; it is one C file. When the archive's mirror lacks its
# source, third_party/inih stands in (checked against Debian's inih 55, see docs/web.md).
build_inih() {
    local source out=$deps/build/inih
    source=$(fetch_source libinih) || source=$root/third_party/inih
    echo "inih from $source"
    mkdir -p "$out" "$prefix/lib" "$prefix/include"
    emcc -O2 -c "$source/ini.c" -o "$out/ini.o"
    emar rcs "$prefix/lib/libinih.a" "$out/ini.o"
    cp "$source/ini.h" "$prefix/include/"
}

build_game() {
    local start=$SECONDS out=$root/build/web
    emcmake cmake -S "$root" -B "$root/build/web-cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DVORLIX_BUILD_TESTS=OFF -DVORLIX_WERROR=ON -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER_LAUNCHER="$(command -v ccache || true)"
    cmake --build "$root/build/web-cmake" -j "$jobs"
    rm -rf "$out" && mkdir -p "$out"
    cp "$root"/build/web-cmake/vorlix.{js,wasm,data} "$out/"
    # Emscripten's file packager gives each build's vorlix.data a random id, written into
    # vorlix.js (for its cache, which the page does not use): the id made from the data
    # instead, so that two builds of one commit give the same files.
    python3 - "$out/vorlix.js" "$out/vorlix.data" <<'PY'
import hashlib, re, sys, uuid
script, data = sys.argv[1], sys.argv[2]
with open(data, "rb") as file:
    made = uuid.UUID(bytes=hashlib.sha256(file.read()).digest()[:16])
with open(script, encoding="utf-8") as file:
    text, count = re.subn(r'"package_uuid":"[0-9a-f-]{36}"', f'"package_uuid":"{made}"', file.read())
if count != 1:
    sys.exit(f"vorlix: {script} holds {count} package ids, not one")
with open(script, "w", encoding="utf-8") as file:
    file.write(text)
PY
    # The page carries the project's version (Web.cmake fills it in).
    cp "$root/build/web-cmake/index.html" "$out/index.html"
    cp "$root/packaging/icons/128.png" "$out/icon.png"
    # The game's licence, and the licence of the font packed into vorlix.data.
    cp "$root/LICENSE" "$out/LICENSE"
    mkdir -p "$out/licenses" && cp "$root/licenses/DejaVu.txt" "$out/licenses/"
    echo "Game built in $((SECONDS - start)) s into $out"
    for file in "$out"/vorlix.*; do
        printf '  %-12s %9d bytes, %9d gzipped\n' "$(basename "$file")" "$(stat -c %s "$file")" \
            "$(gzip -9c "$file" | wc -c)"
    done
}

serve() {
    local port=${VORLIX_WEB_PORT:-8080}
    [[ -f $root/build/web/index.html ]] || { echo "vorlix: no build/web yet; run: bash tools/web.sh build" >&2; exit 1; }
    echo "Vorlix on http://127.0.0.1:$port/ (Ctrl+C stops)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$root/build/web"
}

smoke_test() {
    local web=$root/tools/web
    if [[ ! -d $web/node_modules/puppeteer-core ]]; then
        (cd "$web" && npm ci --no-audit --no-fund)
    fi
    node "$web/browser_smoke.mjs" "$root/build/web"
}

case ${1:-} in
build)
    install_packages
    build_libraries
    build_game
    ;;
libraries)
    install_packages
    build_libraries
    ;;
serve) serve ;;
test) smoke_test ;;
*)
    echo "usage: bash tools/web.sh build|serve|test" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# The browser build of Vorlix (WebAssembly through Debian's emscripten).
#   bash tools/web.sh build   installs what it needs, builds the libraries from Debian's
#                             source packages once (cached) and the game into build/web/
#   bash tools/web.sh serve   serves build/web/ on 127.0.0.1 and prints the address
#   bash tools/web.sh test    the pixel kernels' tests under node, then the headless
#                             Chromium tests on build/web/
#   bash tools/web.sh package [DIR]   build/web/ zipped as DIR/vorlix-web-<version>.zip
#                             (default dist/), the same bytes from the same commit
#   bash tools/web.sh bench   the page's figures (download, start, frame rate, the late-wave
#                             scene's frame rate) in headless Chromium, and the game's frame
#                             under node against the desktop's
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

# Leaner copies of two libraries for the page, in a folder of their own ($deps/lean), linked
# before the prefix's (cmake/Web.cmake): FreeType with only the modules a TrueType face needs
# (FT_Init_FreeType otherwise links every driver, CFF, Type 1, PCF and more) and SDL_image with
# PNG alone and no writing (IMG_Load_RW otherwise links every format's loader). The same code
# for what the game uses, 110 KB less to download. The prefix stays as it is.
build_lean_libraries() {
    local lean=$deps/lean stamp=$deps/lean/.built
    [[ -f $stamp ]] && return 0
    echo "Building the page's leaner FreeType and SDL_image into $lean (once)"
    local source tree=$deps/build/freetype-lean/source
    source=$(fetch_source freetype)
    rm -rf "$deps/build/freetype-lean" && mkdir -p "$deps/build/freetype-lean"
    cp -a "$source" "$tree"
    cat >"$tree/include/freetype/config/ftmodule.h" <<'MODULES'
/* The modules a TrueType face drawn by SDL_ttf needs. */
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
MODULES
    emcmake cmake -S "$tree" -B "$deps/build/freetype-lean/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$lean" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
        -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON \
        -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" >"$deps/build-freetype-lean.log"
    cmake --build "$deps/build/freetype-lean/build" -j "$jobs" >>"$deps/build-freetype-lean.log"
    mkdir -p "$lean/lib"
    cp "$deps/build/freetype-lean/build/libfreetype.a" "$lean/lib/libfreetype.a"
    source=$(fetch_source libsdl2-image)
    emcmake cmake -S "$source" -B "$deps/build/libsdl2-image-lean" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$deps/build/libsdl2-image-lean/install" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_PNG=ON \
        -DSDL2IMAGE_PNG_SAVE=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF \
        -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF \
        -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF \
        -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF \
        -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" >"$deps/build-libsdl2-image-lean.log"
    cmake --build "$deps/build/libsdl2-image-lean" -j "$jobs" >>"$deps/build-libsdl2-image-lean.log"
    cp "$(find "$deps/build/libsdl2-image-lean" -name 'libSDL2_image*.a' | head -1)" "$lean/lib/libSDL2_image.a"
    touch "$stamp"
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

configure_game() {
    emcmake cmake -S "$root" -B "$root/build/web-cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DVORLIX_BUILD_TESTS=OFF -DVORLIX_WERROR=ON -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER_LAUNCHER="$(command -v ccache || true)" "$@"
}

build_game() {
    local start=$SECONDS out=$root/build/web
    configure_game -DVORLIX_BUILD_BENCH=OFF
    cmake --build "$root/build/web-cmake" -j "$jobs" --target vorlix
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
    # The page carries the project's version (Web.cmake fills it in), as does its worker.
    cp "$root/build/web-cmake/index.html" "$root/build/web-cmake/sw.js" "$out/"
    # The loading bar's whole: what the page downloads before the program starts.
    local bytes=$(($(stat -c %s "$out/vorlix.wasm") + $(stat -c %s "$out/vorlix.data")))
    grep -q '%DOWNLOAD_BYTES%' "$out/index.html" || { echo "vorlix: index.html should name its download's size" >&2; exit 1; }
    sed -i "s/%DOWNLOAD_BYTES%/$bytes/" "$out/index.html"
    cp "$root/web/manifest.webmanifest" "$out/"
    cp "$root/packaging/icons/128.png" "$out/icon.png"
    cp "$root/packaging/icons/256.png" "$out/icon-256.png"
    cp "$root/packaging/icons/512.png" "$out/icon-512.png"
    # The worker's cache is named after the files it keeps, so that a new build replaces it.
    python3 - "$out" <<'PY'
import hashlib, os, sys
out = sys.argv[1]
digest = hashlib.sha256()
for name in ["index.html", "vorlix.js", "vorlix.wasm", "vorlix.data", "manifest.webmanifest", "icon.png"]:
    with open(os.path.join(out, name), "rb") as file:
        digest.update(hashlib.sha256(file.read()).digest())
worker = os.path.join(out, "sw.js")
with open(worker, encoding="utf-8") as file:
    text = file.read()
if text.count("%FILES_ID%") != 1:
    sys.exit(f"vorlix: {worker} should name its files once")
with open(worker, "w", encoding="utf-8") as file:
    file.write(text.replace("%FILES_ID%", digest.hexdigest()[:16]))
PY
    # The game's licence, and the licence of the font packed into vorlix.data.
    cp "$root/LICENSE" "$out/LICENSE"
    mkdir -p "$out/licenses" && cp "$root/licenses/DejaVu.txt" "$out/licenses/"
    # Compressed beside the originals, for a server that sends them as they are (nginx's
    # gzip_static and brotli_static, a CDN): no name nor date inside, so the same bytes.
    for file in "$out"/{index.html,vorlix.js,vorlix.wasm,vorlix.data,sw.js,manifest.webmanifest}; do
        gzip -9 -n -k -f "$file"
        brotli -q 11 -k -f "$file"
    done
    echo "Game built in $((SECONDS - start)) s into $out"
    local total_gzip=0 total_brotli=0
    for file in "$out"/{index.html,vorlix.js,vorlix.wasm,vorlix.data,manifest.webmanifest}; do
        printf '  %-20s %9d bytes, %9d gzip, %9d brotli\n' "$(basename "$file")" "$(stat -c %s "$file")" \
            "$(stat -c %s "$file.gz")" "$(stat -c %s "$file.br")"
        total_gzip=$((total_gzip + $(stat -c %s "$file.gz")))
        total_brotli=$((total_brotli + $(stat -c %s "$file.br")))
    done
    printf '  %-20s %9s        %9d gzip, %9d brotli (and icon.png, %d)\n' "what a page loads" "" \
        "$total_gzip" "$total_brotli" "$(stat -c %s "$out/icon.png")"
}

# The published folder zipped, index.html at its root: entries sorted, dated by
# SOURCE_DATE_EPOCH (else the last commit), without this machine's owners or modes.
package() {
    local dist=${1:-$root/dist} version
    [[ -f $root/build/web/index.html ]] || { echo "vorlix: no build/web yet; run: bash tools/web.sh build" >&2; exit 1; }
    version=$(sed -n 's/^project(Vorlix VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
    [[ -n $version ]] || { echo "vorlix: no version in $root/CMakeLists.txt" >&2; exit 1; }
    mkdir -p "$dist"
    local epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)}
    SOURCE_DATE_EPOCH=$epoch python3 - "$root/build/web" "$dist/vorlix-web-$version.zip" <<'PY'
import os, sys, time, zipfile
folder, output = sys.argv[1], sys.argv[2]
date = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
with zipfile.ZipFile(output, "w") as archive:
    for top, folders, files in os.walk(folder):
        folders.sort()
        for name in sorted(files):
            path = os.path.join(top, name)
            entry = zipfile.ZipInfo(os.path.relpath(path, folder), date)
            entry.external_attr = 0o644 << 16
            with open(path, "rb") as file:
                archive.writestr(entry, file.read(), zipfile.ZIP_DEFLATED, 9)
PY
    echo "$dist/vorlix-web-$version.zip"
}

serve() {
    local port=${VORLIX_WEB_PORT:-8080}
    [[ -f $root/build/web/index.html ]] || { echo "vorlix: no build/web yet; run: bash tools/web.sh build" >&2; exit 1; }
    echo "Vorlix on http://127.0.0.1:$port/ (Ctrl+C stops)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$root/build/web"
}

# The headless Chromium tests, all of them or the one named.
smoke_test() {
    local web=$root/tools/web failed=0 script
    if [[ ! -d $web/node_modules/puppeteer-core ]]; then
        (cd "$web" && npm ci --no-audit --no-fund)
    fi
    if [[ -z ${1:-} || $1 == kernels ]]; then
        echo "== kernels"
        kernel_test || failed=1
    fi
    for script in browser_smoke browser_offline_tabs browser_audio browser_phone browser_records; do
        [[ -z ${1:-} || $1 == "$script" ]] || continue
        echo "== $script"
        node "$web/$script.mjs" "$root/build/web" || failed=1
    done
    return $failed
}

# The pixel kernels' unit tests built for the browser and run under node: the vector
# kernel the page draws with, against SDL's own blit and the plain kernel, bit for bit.
kernel_test() {
    configure_game -DVORLIX_BUILD_TESTS=ON >/dev/null
    cmake --build "$root/build/web-cmake" -j "$jobs" --target vorlix_web_tests >/dev/null
    node "$root/build/web-cmake/tests/vorlix_web_tests.js"
}

# The page's figures in headless Chromium (beside an older build/web copy named by
# VORLIX_WEB_BASELINE, if any), then the game's late-wave frame built for the browser and run
# under node, against the desktop's, turn about in one run.
bench() {
    local web=$root/tools/web
    [[ -f $root/build/web/index.html ]] || { echo "vorlix: no build/web yet; run: bash tools/web.sh build" >&2; exit 1; }
    if [[ ! -d $web/node_modules/puppeteer-core ]]; then
        (cd "$web" && npm ci --no-audit --no-fund)
    fi
    node "$web/bench.mjs" "$root/tools/pictures/screenshot.replay" "$root/build/web" ${VORLIX_WEB_BASELINE:+"$VORLIX_WEB_BASELINE"}

    cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLIX_BUILD_TESTS=OFF \
        -DVORLIX_BUILD_BENCH=ON -DCMAKE_CXX_COMPILER_LAUNCHER="$(command -v ccache || true)" >/dev/null
    cmake --build "$root/build/bench" -j "$jobs" --target vorlix_bench >/dev/null
    # The page's own build folder, its objects shared: only the benchmark's are new.
    configure_game -DVORLIX_BUILD_BENCH=ON >/dev/null
    cmake --build "$root/build/web-cmake" -j "$jobs" --target vorlix_bench >/dev/null
    # The late-wave scene in the page, at the browser's animation frames.
    node "$web/bench_scene.mjs" "$root/build/web-cmake/bench"
    # Turn about, each side timed by the time that passed (node has no clock per thread), and
    # the desktop by its thread's processor time as well, which other processes do not
    # reach. VORLIX_BENCH_TURNS sets the number of turns (default 3).
    local wall=() cpu=() node=() turn
    for ((turn = 0; turn < ${VORLIX_BENCH_TURNS:-3}; ++turn)); do
        wall+=("$(late_wave_frame "$root/build/bench/bench" "$root/build/bench/bench/vorlix_bench" --wall game)")
        node+=("$(late_wave_frame "$root/build/web-cmake/bench" node vorlix_bench.js game)")
        cpu+=("$(late_wave_frame "$root/build/bench/bench" "$root/build/bench/bench/vorlix_bench" game)")
    done
    echo "Late-wave game frame (µs), desktop, time that passed: ${wall[*]}"
    echo "                               desktop, processor time: ${cpu[*]}"
    echo "                  browser build under node, time that passed: ${node[*]}"
    python3 - "${#wall[@]}" "${wall[@]}" "${cpu[@]}" "${node[@]}" <<'PY'
import sys
turns = int(sys.argv[1])
figures = [float(text) for text in sys.argv[2:]]
wall, cpu, node = (figures[i * turns:(i + 1) * turns] for i in range(3))
print(f"best of each: desktop {min(wall):.1f} µs passed ({min(cpu):.1f} µs processor), node {min(node):.1f} µs "
      f"passed: {min(node) / min(wall):.2f} times the desktop's, like with like "
      f"(spread {min(node) / max(wall):.2f} to {max(node) / min(wall):.2f})")
PY
}

# The late-wave frame's time in µs, from the benchmark run in folder $1 by the rest.
late_wave_frame() {
    local folder=$1 line
    shift
    line=$(cd "$folder" && SDL_VIDEODRIVER=dummy "$@" | grep -F 'late wave: game frame, all phases ' | head -1)
    python3 - "$line" <<'PY'
import re, sys
value, unit = re.search(r"phases +([0-9.]+) ([mu]s)", sys.argv[1]).groups()
print(f"{float(value) * (1000 if unit == 'ms' else 1):.1f}")
PY
}

case ${1:-} in
build)
    install_packages
    build_libraries
    build_lean_libraries
    build_game
    ;;
libraries)
    install_packages
    build_libraries
    build_lean_libraries
    ;;
serve) serve ;;
test) smoke_test "${2:-}" ;;
package) package "${2:-}" ;;
bench) bench ;;
*)
    echo "usage: bash tools/web.sh build|serve|test|package [DIR]|bench|libraries" >&2
    exit 2
    ;;
esac

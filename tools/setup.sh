#!/usr/bin/env bash
# Installs what building, testing and running Vorlix need on a Debian 12 machine.
# Quick when everything is there already; needs root (or sudo) otherwise. With --web, also
# what the browser build needs; with --release, also what tools/release.sh checks with.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config python3 scdoc
    libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
    libfontconfig-dev fontconfig fonts-dejavu-core libinih-dev
    libgtest-dev
    libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libssl-dev
    xvfb xauth python3-xlib xdotool openbox x11-apps
    desktop-file-utils appstream dpkg-dev man-db
)
web=0
for option in "$@"; do
    case $option in
    # The browser build (tools/web.sh) also needs a compiler to WebAssembly, node, a browser,
    # brotli for the files served compressed, optipng and zopflipng for the pictures packed.
    --web)
        web=1
        packages+=(emscripten nodejs chromium python3-fonttools brotli optipng zopfli)
        ;;
    # A release is dated by its commit and checked by Debian's lintian.
    --release) packages+=(git lintian) ;;
    *)
        echo "vorlix: unknown option '$option' (tools/setup.sh takes --web and --release)" >&2
        exit 2
        ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
# Some nodejs builds bring npm themselves and conflict with Debian's npm package.
if ((web)) && ! command -v npm >/dev/null; then
    missing+=(npm)
fi

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then
        sudo_cmd=(sudo)
    fi
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

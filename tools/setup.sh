#!/usr/bin/env bash
# Installs what building, testing and running Vorlix need on a Debian 12 machine.
# Quick when everything is there already; needs root (or sudo) otherwise. With --web, also
# what the browser build needs.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
    libfontconfig-dev fontconfig fonts-dejavu-core libinih-dev
    libgtest-dev
    xvfb xauth python3-xlib xdotool openbox x11-apps
    desktop-file-utils appstream dpkg-dev
)
# The browser build (tools/web.sh) also needs a compiler to WebAssembly, node and a browser.
if [[ ${1:-} == --web ]]; then
    packages+=(emscripten nodejs chromium python3 python3-fonttools)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
# Some nodejs builds bring npm themselves and conflict with Debian's npm package.
if [[ ${1:-} == --web ]] && ! command -v npm >/dev/null; then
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

#!/usr/bin/env bash
# Exports every picture from its SVG source in assets/src to the PNG the game loads.
# Each one is rendered at exactly the size the game shows it: the game scales without
# smoothing, so a sprite exported at its on-screen size is drawn pixel for pixel.
# It also exports the application icon, packaging/icon.svg, to packaging/icons/<N>.png
# at every size the desktop's icon theme is given.
#
#   tools/pictures/export_assets.sh              export all fifteen and the icon
#   tools/pictures/export_assets.sh fire boss    export only those
#   tools/pictures/export_assets.sh icon         export only the icon's sizes
#
# rsvg-convert writes the same bytes for the same SVG, so re-running this on an
# unchanged source leaves the PNGs untouched in git.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "export_assets: rsvg-convert not found; install it with: apt-get install librsvg2-bin" >&2
    exit 1
fi
# The titles and button labels are set in DejaVu Sans Bold; with another font the
# letters would come out a different width, so refuse rather than export them wrong.
if command -v fc-list >/dev/null 2>&1 && ! fc-list | grep -q 'DejaVu Sans'; then
    echo "export_assets: DejaVu Sans not found; install it with: apt-get install fonts-dejavu-core" >&2
    exit 1
fi

# name                folder    width  height
assets='
fire                  sprites   90     90
dragon                sprites   60     43
enemy1                sprites   34     54
classic_coin          sprites   64     64
wizard_coin           sprites   64     64
wizard_projectile     sprites   94     38
boss                  sprites   128    128
start_game_button     sprites   400    120
restart_button        sprites   400    120
menu_background       grounds   1280   720
background            grounds   1280   720
objects               grounds   1280   720
foreground            grounds   1280   720
game_over             grounds   1280   720
shop_menu             ui        720    640
'
icon_sizes='48 64 128 256 512'

# Width and height of a PNG, read from its IHDR chunk.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%d %d\n", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

wanted=("$@")
selected() {
    [ ${#wanted[@]} -eq 0 ] && return 0
    local n
    for n in "${wanted[@]}"; do [ "$n" = "$1" ] && return 0; done
    return 1
}

# export NAME SOURCE OUTPUT WIDTH HEIGHT, the paths relative to the root.
export_png() {
    local name=$1 in="$root/$2" out="$root/$3" w=$4 h=$5
    [ -f "$in" ] || { echo "export_assets: missing source $in" >&2; exit 1; }
    mkdir -p "$(dirname "$out")"
    rsvg-convert --width "$w" --height "$h" --format png --output "$out.tmp" "$in"
    local got
    got="$(png_size "$out.tmp")"
    if [ "$got" != "$w $h" ]; then
        rm -f "$out.tmp"
        echo "export_assets: $name came out $got instead of $w $h" >&2
        exit 1
    fi
    mv "$out.tmp" "$out"
    printf '%-20s -> %s (%sx%s)\n' "$name" "$3" "$w" "$h"
}

done_count=0
while read -r name dir w h; do
    [ -n "$name" ] || continue
    selected "$name" || continue
    export_png "$name" "assets/src/$name.svg" "assets/$dir/$name.png" "$w" "$h"
    done_count=$((done_count + 1))
done <<< "$assets"

if selected icon; then
    for n in $icon_sizes; do
        export_png icon packaging/icon.svg "packaging/icons/$n.png" "$n" "$n"
    done
    done_count=$((done_count + 1))
fi

if [ ${#wanted[@]} -gt 0 ] && [ "$done_count" -ne ${#wanted[@]} ]; then
    echo "export_assets: some of the names asked for are unknown: ${wanted[*]}" >&2
    exit 1
fi

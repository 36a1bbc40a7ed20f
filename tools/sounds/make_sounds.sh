#!/usr/bin/env bash
# Makes the game's sounds from their text sources in assets/sounds/src: each effect
# (NAME.sfx) and music loop (NAME.song) is synthesised by synth.py and encoded to
# assets/sounds/NAME.ogg (OGG Vorbis, mono, 44100 Hz), then every file is measured
# (measure.py) and the table printed, as docs/sounds.md shows it.
#
#   tools/sounds/make_sounds.sh              make all seventeen
#   tools/sounds/make_sounds.sh shot loss    make only those (all are measured)
#   tools/sounds/make_sounds.sh --measure    only measure what is there
#
# The synthesis has no randomness and the encoder is given a fixed stream serial, so
# running this again on unchanged sources writes the same bytes and git sees no change.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/tools/sounds"
sources="$root/assets/sounds/src"
out="$root/assets/sounds"
# Debian's Python, where python3-numpy installs; another python3 on the PATH may lack it.
python=/usr/bin/python3

if ! "$python" -c 'import numpy' 2>/dev/null; then
    echo "make_sounds: numpy not found for $python; install it with: apt-get install python3-numpy" >&2
    exit 1
fi
for tool in oggenc oggdec ogginfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "make_sounds: $tool not found; install it with: apt-get install vorbis-tools" >&2
        exit 1
    fi
done

# Effects are short, so a higher quality costs little; the loops are kept small.
effect_quality=4
music_quality=3

measure() {
    "$python" "$here/measure.py" "$out"/*.ogg
}

if [[ ${1:-} == --measure ]]; then
    measure
    exit
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$here/synth.py" "$sources" "$work" "$@"

for raw in "$work"/*.raw; do
    name=$(basename "$raw" .raw)
    quality=$effect_quality
    [[ $name == music_* ]] && quality=$music_quality
    oggenc --quiet --raw --raw-bits=16 --raw-chan=1 --raw-rate=44100 --raw-endianness=0 \
        --quality="$quality" --serial=1 --output="$work/$name.ogg" "$raw"
    mv "$work/$name.ogg" "$out/$name.ogg"
    printf '%-20s -> assets/sounds/%s.ogg\n' "$name" "$name"
done

measure

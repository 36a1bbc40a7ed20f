#!/usr/bin/env bash
# Records fuzz replays of several seeds with the desktop build, then plays each in the
# browser build under node: the lines must be the same, byte for byte.
#   bash tools/web/fuzz_replays.sh VORLIX_FUZZ VORLIX BUILD_WEB_FOLDER
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fuzz=$1 desktop=$2 folder=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$fuzz" --seed 31 --seeds 3 --minutes 2 --keep-replays --replay-dir "$scratch" >"$scratch/fuzz.log"
shopt -s nullglob
replays=("$scratch"/*.replay)
((${#replays[@]} == 3)) || { echo "vorlix: expected 3 fuzz replays, got ${#replays[@]}" >&2; exit 1; }
VORLIX_DESKTOP=$desktop bash "$here/replays.sh" "$folder" "${replays[@]}"

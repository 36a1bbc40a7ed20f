#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture: a game in progress drawn by the real
# executable. It plays a recorded game (tools/pictures/screenshot.replay) in the game's own
# window on a virtual X display (Xvfb), at its recorded pace, up to a chosen frame, then
# grabs the window.
#
#   bash tools/pictures/screenshot.sh                      # build/release/vorlix, frame below
#   bash tools/pictures/screenshot.sh --frame N [--game PATH] [--output FILE]
#
# The replay plays as recorded up to frame N, and frame N is made to last ten seconds so
# that the picture it draws stays in the window while it is grabbed; then the game closes.
# Without --game it builds build/release as tools/run.sh does. The game's own output is
# dropped.
set -euo pipefail
cd "$(dirname "$0")/../.."

# The ninth wave coming in: gold coins and a wizard coin, two dragons in flight, and the
# 38 figures of the coins shot so far piled at the right.
frame=5003
game=
output=docs/screenshot.png
replay=tools/pictures/screenshot.replay
hold_seconds=10

while (($#)); do
    case $1 in
    --frame) frame=${2:?}; shift 2 ;;
    --game) game=${2:?}; shift 2 ;;
    --output) output=${2:?}; shift 2 ;;
    *) echo "usage: screenshot.sh [--frame N] [--game PATH] [--output FILE]" >&2; exit 2 ;;
    esac
done
[[ $frame =~ ^[0-9]+$ && $frame -gt 0 ]] || { echo "screenshot: --frame takes a frame number from 1" >&2; exit 2; }

if [[ -z $game ]]; then
    bash tools/setup.sh
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLIX_BUILD_TESTS=OFF >/dev/null
    cmake --build build/release --target vorlix
    game=build/release/vorlix
fi
[[ -x $game ]] || { echo "screenshot: no executable at $game" >&2; exit 2; }

work=$(mktemp -d)
cleanup() {
    [[ -n ${game_pid:-} ]] && kill "$game_pid" 2>/dev/null || true
    [[ -n ${xvfb_pid:-} ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The first N frames; the last one lasts the hold, and one more frame after it makes the
# replay wait out the hold in real time before the game closes at the end of the file.
awk -v n="$frame" -v hold=$((hold_seconds * 1000)) -v elapsed_file="$work/elapsed" '
    /^f / { if (++seen < n) { print; elapsed += $2; next }
            if (seen == n) { $2 = hold; print; next }
            next }
    /^end / { next }
    { print }
    END {
        if (seen < n) { print "screenshot: the replay has only " seen " frames" > "/dev/stderr"; exit 1 }
        print "f 0"; print "end " n + 1
        print elapsed > elapsed_file
    }' "$replay" >"$work/cut.replay"

source tools/smoke/virtual_display.sh
start_virtual_display

"$game" --replay "$work/cut.replay" >/dev/null 2>"$work/err" &
game_pid=$!
window=$(wait_for_game_window) || { echo "screenshot: no Vorlix window" >&2; cat "$work/err" >&2; exit 1; }

# The frame comes after the recorded time of the frames before it; the grab waits for a
# picture that stays the same, which in the middle of a wave only the held frame gives.
sleep "$(awk '{ printf "%.3f", $1 / 1000 + 1 }' "$work/elapsed")"
mkdir -p "$(dirname "$output")"
/usr/bin/python3 tools/pictures/grab_window.py "$window" "$output" 30
# After the hold the replay ends, and the game closes as from its window.
status=0
wait "$game_pid" || status=$?
game_pid=
[[ $status -eq 0 ]] || { echo "screenshot: the game ended with status $status" >&2; cat "$work/err" >&2; exit 1; }
echo "screenshot: frame $frame of $replay written to $output"

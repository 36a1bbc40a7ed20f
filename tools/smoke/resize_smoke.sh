#!/usr/bin/env bash
# The real game resized again and again, in Xvfb with a window manager: every size shows
# the whole picture scaled to fit with black bars (tools/smoke/resize_check.py), and a
# close request sent right after a resize closes the game at once, each time.
#
#   tools/smoke/resize_smoke.sh PATH_TO_VORLIX [ROUNDS] [CLOSES]
set -euo pipefail
game=${1:?usage: resize_smoke.sh PATH_TO_VORLIX [ROUNDS] [CLOSES]}
rounds=${2:-16}
closes=${3:-4}
here=$(dirname "${BASH_SOURCE[0]}")
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
# The game keeps its settings and best scores here, not in the home folder.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

source "$here/virtual_display.sh"
start_virtual_display
start_window_manager || { echo "openbox did not start"; exit 1; }

fail() { echo "FAIL: $*"; echo "--- stderr"; cat "$work/err"; exit 1; }

# Rounds of sizes, each checked after a varied wait.
timeout 120 "$game" --mute >"$work/out" 2>"$work/err" &
game_pid=$!
window=$(wait_for_game_window) || fail "no window"
wait_for_game_ready "$work/out" || fail "the game never ran its frames"
/usr/bin/python3 "$here/resize_check.py" "$window" "$rounds" || fail "a resized window showed a wrong picture"
kill -TERM "$game_pid"
wait "$game_pid" || fail "exit status $? after the resizes"
game_pid=""

# A close request right after a resize: the game ends within two seconds, every time.
sizes=(900x500 1500x800 700x700 1200x600 1000x560 1700x950)
for round in $(seq "$closes"); do
    size=${sizes[$(((round - 1) % ${#sizes[@]}))]}
    timeout 60 "$game" --mute >"$work/out" 2>"$work/err" &
    game_pid=$!
    window=$(wait_for_game_window) || fail "no window in close round $round"
    wait_for_game_ready "$work/out" || fail "close round $round: the game never ran its frames"
    xdotool windowsize "$window" "${size%x*}" "${size#*x}"
    /usr/bin/python3 "$here/close_window.py" Vorlix >/dev/null || fail "no close request sent in round $round"
    for _ in $(seq 20); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$game_pid" 2>/dev/null && fail "close round $round: a close request right after a resize to $size was ignored"
    status=0
    wait "$game_pid" || status=$?
    game_pid=""
    [[ $status -eq 0 ]] || fail "close round $round: exit status $status"
    echo "close round $round: closed at once after a resize to $size"
done
echo "resize smoke: passed"

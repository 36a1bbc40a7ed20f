#!/usr/bin/env bash
# The real game in Xvfb, played as xdotool plays: a click whose press and release come
# at once (as a touchpad tap does) starts the game on JOUER, and W and S reach the game
# as Up and Down, which the run's replay shows.
set -euo pipefail
game=${1:?usage: controls_smoke.sh PATH_TO_VORLIX}
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/virtual_display.sh"
start_virtual_display

fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; exit 1; }

timeout 120 "$game" --record "$work/run.replay" >"$work/out" 2>"$work/err" &
game_pid=$!
window=$(wait_for_game_window) || fail "no window"
wait_for_game_ready "$work/out" "$work/run.replay" || fail "the game never ran its frames"

xdotool mousemove --window "$window" 640 360 click 1
wait_until 30 has_line "$work/out" '^Destroying StartButtonEntity0$' || fail "a quick click on JOUER did not start the game"
echo "a quick click on JOUER starts the game"

# Without a window manager nothing gives the window the keyboard: ask for it.
xdotool windowfocus --sync "$window"
xdotool keydown s sleep 0.3 keyup s keydown w sleep 0.3 keyup w
# W's release, as Up's, in the replay: the game took both keys.
wait_until 30 has_line "$work/run.replay" " ku $(printf '%d' 0x40000052)( |$)" || fail "the keys never reached the game"
kill -TERM "$game_pid"
status=0
wait "$game_pid" || status=$?
game_pid=""
[[ $status -eq 0 ]] || fail "exit status $status"
up=$(grep -c " kd $(printf '%d' 0x40000052)\b" "$work/run.replay" || true)
down=$(grep -c " kd $(printf '%d' 0x40000051)\b" "$work/run.replay" || true)
letters=$(grep -Ec " k[du] (119|115)\b" "$work/run.replay" || true)
[[ $up -ge 1 && $down -ge 1 && $letters -eq 0 ]] || fail "W and S were not recorded as Up and Down ($up up, $down down, $letters letters)"
echo "W and S reach the game as Up and Down"
[[ $(tail -n 1 "$work/out") == "Destroying <System CollisionSystem>" ]] || fail "no stop lines"
echo "controls smoke: passed"

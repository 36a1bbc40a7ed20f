#!/usr/bin/env bash
# The real game at other sizes, in Xvfb with a window manager: an 800x450 window and
# 1920x1080 fullscreen (F11) show the whole picture letterboxed, and a click at a
# button's scaled centre presses that button. Leaves screenshots when asked to:
#
#   tools/smoke/scale_smoke.sh PATH_TO_VORLIX [SCREENSHOT_DIR]
set -euo pipefail
game=${1:?usage: scale_smoke.sh PATH_TO_VORLIX [SCREENSHOT_DIR]}
shots=${2:-}
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
# The game keeps its settings and best scores here, not in the home folder.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

source "$(dirname "${BASH_SOURCE[0]}")/virtual_display.sh"
start_virtual_display
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1

fail() { echo "FAIL: $*"; echo "--- stderr"; cat "$work/err"; exit 1; }
shot() { [[ -z $shots ]] || xwd -root -silent >"$shots/$1.xwd"; }
# A click as a player makes it: the button held a moment.
click() { xdotool mousemove "$1" "$2" mousedown 1 sleep 0.2 mouseup 1; }
count() { grep -c "$1" "$work/out" || true; }

timeout 120 "$game" >"$work/out" 2>"$work/err" &
game_pid=$!
window=$(wait_for_game_window) || fail "no window"
sleep 0.5

# An 800x450 window: the start button's centre (640, 360) is at (400, 225) in it.
xdotool windowsize --sync "$window" 800 450
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
[[ $WIDTH == 800 && $HEIGHT == 450 ]] || fail "the window is ${WIDTH}x$HEIGHT, not 800x450"
shot window-800x450
click $((X + 400)) $((Y + 225))
sleep 0.5
[[ $(count "Destroying StartButtonEntity0") == 1 ]] || fail "a click at the start button's scaled centre did not start the game"
echo "800x450 window: the start button works at its scaled centre"

# F11: fullscreen at the desktop's 1920x1080, the picture scaled by 1.5.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers F11
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
[[ $WIDTH == 1920 && $HEIGHT == 1080 ]] || fail "F11 gave ${WIDTH}x$HEIGHT, not 1920x1080"
shot fullscreen-1920x1080
# Lose on purpose (the first coin crosses in about 6.4 s), then restart at (640, 500) x 1.5.
for _ in $(seq 120); do
    [[ $(count "Destroying LifeText") -ge 1 ]] && break
    sleep 0.1
done
[[ $(count "Destroying LifeText") -ge 1 ]] || fail "the game did not end"
sleep 0.3
click 960 750
sleep 0.5
[[ $(count "Destroying RestartButtonEntity") == 1 ]] || fail "a click at the restart button's scaled centre did not restart"
echo "1920x1080 fullscreen: the restart button works at its scaled centre"

# Alt+Enter: back to the window.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+Return
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
[[ $WIDTH == 800 && $HEIGHT == 450 ]] || fail "Alt+Enter gave ${WIDTH}x$HEIGHT, not the 800x450 window"
echo "Alt+Enter: back to the 800x450 window"

kill -TERM "$game_pid"
status=0
wait "$game_pid" || status=$?
game_pid=""
[[ $status -eq 0 ]] || fail "exit status $status"
[[ $(tail -n 1 "$work/out") == "Destroying <System CollisionSystem>" ]] || fail "no stop lines"
echo "scale smoke: passed"

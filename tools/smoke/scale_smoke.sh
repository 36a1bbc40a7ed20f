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
start_window_manager || { echo "openbox did not start"; exit 1; }

fail() { echo "FAIL: $*"; echo "--- stderr"; cat "$work/err"; exit 1; }
shot() { [[ -z $shots ]] || xwd -root -silent >"$shots/$1.xwd"; }
# A click as a player makes it: the button held a moment.
click() { xdotool mousemove "$1" "$2" mousedown 1 sleep 0.2 mouseup 1; }

timeout 120 "$game" >"$work/out" 2>"$work/err" &
game_pid=$!
window=$(wait_for_game_window) || fail "no window"
wait_for_game_ready "$work/out" || fail "the game never ran its frames"

# An 800x450 window: the start button's centre (640, 360) is at (400, 225) in it.
xdotool windowsize --sync "$window" 800 450
wait_until 10 window_is "$window" 800 450 || true
eval "$(xdotool getwindowgeometry --shell "$window")"
[[ $WIDTH == 800 && $HEIGHT == 450 ]] || fail "the window is ${WIDTH}x$HEIGHT, not 800x450"
shot window-800x450
click $((X + 400)) $((Y + 225))
wait_until 30 has_line "$work/out" '^Destroying StartButtonEntity0$' || fail "a click at the start button's scaled centre did not start the game"
echo "800x450 window: the start button works at its scaled centre"

# F11: fullscreen at the desktop's 1920x1080, the picture scaled by 1.5.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers F11
wait_until 10 window_is "$window" 1920 1080 || true
eval "$(xdotool getwindowgeometry --shell "$window")"
[[ $WIDTH == 1920 && $HEIGHT == 1080 ]] || fail "F11 gave ${WIDTH}x$HEIGHT, not 1920x1080"
shot fullscreen-1920x1080
# Lose on purpose (the first coin crosses in about 6.4 s), then restart at (640, 500) x 1.5.
wait_until 60 has_line "$work/out" '^Destroying LifeText' || fail "the game did not end"
click 960 750
wait_until 30 has_line "$work/out" '^Destroying RestartButtonEntity' || fail "a click at the restart button's scaled centre did not restart"
echo "1920x1080 fullscreen: the restart button works at its scaled centre"

# Alt+Enter: back to the window.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+Return
wait_until 10 window_is "$window" 800 450 || true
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

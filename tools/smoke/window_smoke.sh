#!/usr/bin/env bash
# Runs the game executable in a real X server (Xvfb), checks its window, closes it as a
# window manager would, and checks the log and the exit status.
set -euo pipefail
game=${1:?usage: window_smoke.sh PATH_TO_VORLIX}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
# The game keeps its settings and best scores here, not in the home folder.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

source "$(dirname "${BASH_SOURCE[0]}")/virtual_display.sh"
start_virtual_display

status=0
timeout 60 "$game" >"$work/out" 2>"$work/err" &
game_pid=$!
window=$(/usr/bin/python3 "$here/close_window.py" Vorlix "$work/out")
wait "$game_pid" || status=$?

fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; exit 1; }
[[ $window == "window Vorlix 1280x720" ]] || fail "expected a 1280x720 window captioned Vorlix, got: $window"
[[ $status -eq 0 ]] || fail "exit status $status"
expected_start="System RenderingSystem started
System WorldSystem started
System TickingSystem started
System EventSystem started
System InputSystem started
System CollisionSystem started"
expected_stop="System RenderingSystem stopped
Destroying <System RenderingSystem>
System WorldSystem stopped
Destroying <System WorldSystem>
System TickingSystem stopped
Destroying <System TickingSystem>
System EventSystem stopped
Destroying <System EventSystem>
System InputSystem stopped
Destroying <System InputSystem>
System CollisionSystem stopped
Destroying <System CollisionSystem>"
[[ $(head -n 6 "$work/out") == "$expected_start" ]] || fail "the start lines differ"
[[ $(tail -n 12 "$work/out") == "$expected_stop" ]] || fail "the stop lines differ"
echo "window smoke: $window, start and stop lines as expected, exit status 0"

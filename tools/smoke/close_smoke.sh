#!/usr/bin/env bash
# Ends the real game from several screens in each way a user can (the window's close
# button, Ctrl+C, SIGTERM) while it records a replay, and checks every end: status 0, the
# stop lines, a complete replay, and a headless replay of it giving the same output.
#
#   tools/smoke/close_smoke.sh PATH_TO_VORLIX
set -euo pipefail
game=${1:?usage: close_smoke.sh PATH_TO_VORLIX}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
# The game keeps its settings and best scores here, not in the home folder.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

source "$(dirname "${BASH_SOURCE[0]}")/virtual_display.sh"
start_virtual_display

failures=0
fail() {
    echo "FAIL ($1, $2): $3"
    echo "--- stderr"; cat "$work/err"
    echo "--- stdout (end)"; tail -n 5 "$work/out"
    echo "--- replay (end)"; tail -n 5 "$work/replay" 2>/dev/null || true
    failures=$((failures + 1))
}

# Drives the game from the start screen to the screen named, each step waiting for the game
# to show it took the one before.
reach() {
    wait_for_game_ready "$work/out" "$work/replay" || return 1
    case "$1" in
    game | paused)
        local window
        window=$(wait_for_game_window) || return 1
        xdotool mousemove --window "$window" 640 360 click 1 mousemove_relative 0 200
        wait_until 30 has_line "$work/out" '^Destroying StartButtonEntity0$' || return 1
        if [[ $1 == paused ]]; then
            # Without a window manager nothing gives the window the keyboard: ask for it.
            xdotool windowfocus --sync "$window"
            xdotool key Escape
            # The replay's frame lines show the press once the game took it.
            wait_until 30 has_line "$work/replay" ' kd 27( |$)' || return 1
        fi
        ;;
    esac
}

close() {
    case "$1" in
    window) /usr/bin/python3 "$here/close_window.py" Vorlix "$work/out" >/dev/null ;;
    INT | TERM) kill -"$1" "$game_pid" ;;
    esac
}

for how in window INT TERM; do
    for screen in start game paused; do
        rm -f "$work/replay" "$work/out" "$work/err"
        # Signals that a script's background jobs would ignore are reset for the game.
        env --default-signal=INT,TERM timeout 60 "$game" --record "$work/replay" >"$work/out" 2>"$work/err" &
        game_pid=$!
        if ! reach "$screen"; then
            kill "$game_pid" 2>/dev/null || true
            wait "$game_pid" || true
            fail "$how" "$screen" "the game never showed the $screen screen"
            continue
        fi
        close "$how"
        status=0
        wait "$game_pid" || status=$?
        if [[ $status -ne 0 ]]; then fail "$how" "$screen" "exit status $status"; continue; fi
        if [[ $(tail -n 1 "$work/out") != "Destroying <System CollisionSystem>" ]]; then
            fail "$how" "$screen" "no stop lines"
            continue
        fi
        if ! tail -n 1 "$work/replay" | grep -q '^end [0-9]*$'; then
            fail "$how" "$screen" "the replay is not complete"
            continue
        fi
        if ! SDL_VIDEODRIVER=dummy timeout 120 "$game" --replay "$work/replay" --headless >"$work/again" 2>"$work/err"; then
            fail "$how" "$screen" "the replay does not play"
            continue
        fi
        if ! cmp -s "$work/out" "$work/again"; then
            fail "$how" "$screen" "the replay's output differs"
            diff "$work/out" "$work/again" | head -20
            continue
        fi
        echo "closed by $how from the $screen screen: status 0, stop lines, replay complete and identical"
    done
done
exit $((failures > 0))

# Sourced by the scripts that run the real game: starts a virtual X display (Xvfb) of
# 1920x1080 on a free display number, points DISPLAY at it and sets `xvfb_pid`.
# Needs `work`, a scratch directory, and the caller's EXIT trap to kill "$xvfb_pid".
start_virtual_display() {
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
    [[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n 1 "$work/display")"
    # On a loaded machine a client may not get through at once: wait until one does.
    for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
    xdotool getmouselocation >/dev/null 2>&1 || { echo "Xvfb on $DISPLAY does not answer" >&2; return 1; }
    # The game must meet a real X server, not SDL's invisible driver.
    unset SDL_VIDEODRIVER
}

# Prints the id of the game's window once it is mapped; fails after 10 s without one.
wait_for_game_window() {
    local found
    for _ in $(seq 100); do
        found=$(xdotool search --name '^Vorlix$' 2>/dev/null | head -n 1) && [[ -n $found ]] && { echo "$found"; return 0; }
        sleep 0.1
    done
    return 1
}

# Runs "$@" every 0.1 s until it succeeds; fails after SECONDS without. For what the game
# shows or prints once it has done something: never a fixed wait, whatever the load.
#   wait_until SECONDS COMMAND...
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

# Whether FILE has a line matching the extended regular expression PATTERN.
has_line() { grep -Eq -- "$2" "$1" 2>/dev/null; }

# Waits until the game whose standard output goes to OUT runs its frames (its last system
# started: SDL has taken over SIGINT and SIGTERM by then, so a signal closes it cleanly)
# and its window is mapped, so that input reaches it; given the run's recording as well, until
# its first frame is written; fails after 30 s.
wait_for_game_ready() {
    wait_until 30 has_line "$1" '^System CollisionSystem started$' &&
        wait_until 30 xdotool search --onlyvisible --name '^Vorlix$' >/dev/null || return 1
    # A recording's first frame line comes once the start screen is built and has run a frame:
    # a click before it would find no button to press.
    [[ -z ${2:-} ]] || wait_until 30 has_line "$2" '^f '
}

# Starts openbox on the display and sets `wm_pid`; returns once it manages windows (its
# check window is on the root), or fails after 30 s. The caller's EXIT trap kills it.
start_window_manager() {
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    wait_until 30 /usr/bin/python3 -c '
import sys
from Xlib import display
d = display.Display()
sys.exit(0 if d.screen().root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), 0) else 1)
' 2>/dev/null
}

# Whether the window WINDOW is WIDTHxHEIGHT now.
window_is() {
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    [[ $WIDTH == "$2" && $HEIGHT == "$3" ]]
}

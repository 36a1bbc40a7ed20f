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

#!/usr/bin/env bash
# Builds Vorlix and starts it. Without a display it says so and runs the game under a
# virtual X display (Xvfb), so that its log is still visible; Ctrl+C ends it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

build_dir=build/release
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLIX_BUILD_TESTS=OFF
cmake --build "$build_dir" --target vorlix

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: running Vorlix under a virtual X display (Xvfb). Nothing will be visible; press Ctrl+C to stop." >&2
    display_file=$(mktemp)
    # The X server gets a session of its own: Ctrl+C in this terminal must reach the game
    # alone, which then closes as from its window, not the display under it.
    setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 </dev/null &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
    for _ in $(seq 100); do [[ -s $display_file ]] && break; sleep 0.1; done
    [[ -s $display_file ]] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n 1 "$display_file")"
    status=0
    "$build_dir/vorlix" "$@" || status=$?
    exit "$status"
fi
exec "$build_dir/vorlix" "$@"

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
    exec xvfb-run -a -s "-screen 0 1280x720x24" "$build_dir/vorlix" "$@"
fi
exec "$build_dir/vorlix" "$@"

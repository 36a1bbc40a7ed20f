#!/usr/bin/env bash
# Builds vorlix-board and starts a local score board on http://127.0.0.1:8080/, with the
# browser build at / when build/web holds it (bash tools/web.sh build) and the boards' page
# at /board. Arguments go to vorlix-board (see vorlix-board --help); Ctrl+C ends it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

build_dir=build/release
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLIX_BUILD_TESTS=OFF
cmake --build "$build_dir" --target vorlix-board

site=()
if [[ -f build/web/index.html ]]; then
    site=(--site build/web)
fi
exec "$build_dir/board/vorlix-board" "${site[@]}" "$@"

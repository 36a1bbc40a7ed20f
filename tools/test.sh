#!/usr/bin/env bash
# Builds Vorlix with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer and
# runs every test headless, the browser build's among them (built with emscripten and
# played in headless Chromium; its libraries are built once per machine, into a cache).
# Then the unit tests again on a Release build: a test that leans on the machine's speed
# rather than the game's clock passes at the sanitizers' pace and fails there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh --web
bash tools/web.sh libraries

build_dir=build/test
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLIX_SANITIZE=ON -DVORLIX_WERROR=ON \
    -DVORLIX_WEB_TEST=ON
cmake --build "$build_dir"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"

release_dir=build/release-tests
cmake -S . -B "$release_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$release_dir" --target vorlix_tests
# The unit tests alone: GoogleTest names them Suite.name, and the other tests need the game.
ctest --test-dir "$release_dir" --output-on-failure -j "$(nproc)" -R '[.]'

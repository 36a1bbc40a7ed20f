#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them headless; figures are ratios.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

build_dir=build/bench
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLIX_BUILD_TESTS=OFF -DVORLIX_BUILD_BENCH=ON
cmake --build "$build_dir" --target vorlix_bench
SDL_VIDEODRIVER=dummy "$build_dir/bench/vorlix_bench" "$@"

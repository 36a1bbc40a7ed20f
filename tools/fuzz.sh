#!/usr/bin/env bash
# Long fuzz runs of the whole game: builds vorlix_fuzz (and vorlix, which replays what it
# finds) with ASan/LSan/UBSan in build/fuzz, then plays several seeds for an hour of game
# time each, checking the game's invariants after every frame.
#
#   bash tools/fuzz.sh                      # seeds 1..4, 60 min of game time each
#   bash tools/fuzz.sh --seed 100 --seeds 8 --minutes 30
#   bash tools/fuzz.sh --release --memory-every 60   # no sanitizers: resident memory figures
#   bash tools/fuzz.sh --seed 101 --start-wave 10-30 --upgrades 0-40   # the late game
#
# Options after --release go to vorlix_fuzz (see build/fuzz/tools/fuzz/vorlix_fuzz --help).
# Each seed plays its whole time (--keep-going): a broken invariant is told once, at its
# first break. Replays of failing runs land in build/fuzz/replays/ (or --replay-dir DIR); each
# failure prints the frame and the commands that reproduce it:
# build/fuzz/vorlix --replay FILE --headless (the run itself, and any contract violation or
# sanitizer report) and vorlix_fuzz --check FILE (the invariants); a late run's replay plays
# the same only under vorlix_fuzz --check FILE with its --start-wave and --upgrades (the
# report prints that command). See docs/fuzzing.md. Under the
# sanitizers a run is far faster than real time (about 20-40 s per hour of game time here).
# --release builds without sanitizers in build/fuzz-release: AddressSanitizer keeps freed
# memory in quarantine (256 MiB), so only that build tells anything about resident memory.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

build_dir=build/fuzz
sanitize=ON
if [[ "${1:-}" == "--release" ]]; then
    shift
    build_dir=build/fuzz-release
    sanitize=OFF
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIX_SANITIZE="$sanitize" >/dev/null
cmake --build "$build_dir" --target vorlix_fuzz vorlix

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Leaks are looked for after each seed, with the suppressions for the libraries' own when
# there are any.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
if [[ -f tools/smoke/lsan.supp && -z "${LSAN_OPTIONS:-}" ]]; then
    export LSAN_OPTIONS="suppressions=$PWD/tools/smoke/lsan.supp"
fi
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

defaults=(--seed 1 --seeds 4 --minutes 60 --replay-dir "$build_dir/replays" --keep-going)
exec "$build_dir/tools/fuzz/vorlix_fuzz" "${defaults[@]}" "$@"

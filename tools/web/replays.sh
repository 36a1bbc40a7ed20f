#!/usr/bin/env bash
# Plays replays recorded by the desktop build in the browser build under node and compares
# their lines with the desktop's, byte for byte.
#   bash tools/web/replays.sh BUILD_WEB_FOLDER FILE.replay...
# Each FILE.replay is compared with FILE.base.out when there is one, else with the output
# of the desktop build named by VORLIX_DESKTOP (e.g. build/test/vorlix).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
folder=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
for replay in "$@"; do
    expected=${replay%.replay}.base.out
    if [[ ! -f $expected ]]; then
        SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${VORLIX_DESKTOP:?no $expected and no VORLIX_DESKTOP}" \
            --replay "$replay" --headless >"$scratch/expected" 2>/dev/null || true
        expected=$scratch/expected
    fi
    # Emscripten 3.1.6 loads the wasm with fetch when node has one, which reads no paths.
    node --no-experimental-fetch "$here/replay_node.mjs" "$folder" "$replay" >"$scratch/web" 2>"$scratch/web.err" || true
    if cmp -s "$expected" "$scratch/web"; then
        echo "ok   $(basename "$replay"): $(wc -l <"$scratch/web") identical lines"
    else
        echo "FAIL $(basename "$replay"): the browser build's lines differ"
        diff "$expected" "$scratch/web" | head -5 || true
        tail -3 "$scratch/web.err"
        failed=1
    fi
done
exit $failed

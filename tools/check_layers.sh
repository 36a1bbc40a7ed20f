#!/usr/bin/env bash
# The layers run one way, engine <- rules <- shell: files under game/ include only the
# engine, the rules, the standard library and the libraries; files under engine/ include
# only the engine, and name nothing of the game's content (its sounds, screens, the meaning
# of its keys, its folder name). Below both shells, verify/ (a kept game played to its
# score) includes only the engine, the rules and itself; the score board (board/), a shell
# of its own, never includes the player's shell (app/). The build refuses an include
# upward; this says which.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Project includes are quoted and start with their layer's folder.
while IFS= read -r line; do
    fail "the rules include the shell or a tool: $line"
done < <(grep -rnE '^\s*#\s*include\s+"' game/ | grep -vE '#\s*include\s+"(engine|game)/' || true)
while IFS= read -r line; do
    fail "the engine includes a layer above it: $line"
done < <(grep -rnE '^\s*#\s*include\s+"' engine/ | grep -vE '#\s*include\s+"engine/' || true)

while IFS= read -r line; do
    fail "the verifier includes a shell or a tool: $line"
done < <(grep -rnE '^\s*#\s*include\s+"' verify/ | grep -vE '#\s*include\s+"(engine|game|verify)/' || true)
if [[ -d board ]]; then
    while IFS= read -r line; do
        fail "the board includes the player's shell or a tool: $line"
    done < <(grep -rnE '^\s*#\s*include\s+"' board/ | grep -vE '#\s*include\s+"(engine|game|verify|board)/' || true)
fi

# The game's content, as the engine must never write it.
content='"(shot|coin_hit_gold|coin_hit_wizard|wizard_tremble|wizard_shot|shot_blocked|loss|shopkeeper_arrives|shop_open|shop_close|purchase|purchase_refused|button|new_wave|music_menu|music_play)"'
content+='|SDLK_[ws]\b|"vorlix[:/"-]|/ "vorlix"|JOUER|REJOUER|FERMER|VAGUE|MEILLEUR'
while IFS= read -r line; do
    fail "the engine names the game's content: $line"
done < <(grep -rnE "$content" engine/ || true)

if ((failures)); then
    echo "$failures crossing(s) of the layers"
    exit 1
fi
echo "layers: game/ on engine/ only, engine/ on itself only, no game content in engine/, verify/ on game/ and engine/, board/ never on app/"

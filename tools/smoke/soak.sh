#!/usr/bin/env bash
# A soak run of the real executable: the game in a virtual X display (Xvfb) for MINUTES
# (default 10), played with random xdotool input (clicks on the start and restart buttons,
# the shopkeeper and the shop, held keys, pointer moves), with its resident memory (VmRSS)
# sampled every few seconds. Prints the figures after a warm-up, at the end and the largest
# growth, also right after each game over (when the game holds no enemy figures).
#
#   bash tools/smoke/soak.sh                      # 10 minutes of build/release/vorlix
#   bash tools/smoke/soak.sh 30 build/fuzz/vorlix # 30 minutes of another build
#
# Without a path it builds build/release as tools/run.sh does. A sanitizer build runs with
# LeakSanitizer on (and tools/smoke/lsan.supp as its suppressions when it exists); its resident
# memory includes AddressSanitizer's quarantine of freed memory (up to 256 MiB).
# Environment: SOAK_SAMPLE_SECONDS (5), SOAK_WARMUP_SECONDS (60), VORLIX_FPS_CAP (60).
set -euo pipefail
cd "$(dirname "$0")/../.."

minutes=${1:-10}
game=${2:-}
sample_seconds=${SOAK_SAMPLE_SECONDS:-5}
warmup_seconds=${SOAK_WARMUP_SECONDS:-60}
[[ $minutes =~ ^[0-9]+$ && $minutes -gt 0 ]] || { echo "usage: soak.sh [MINUTES] [EXECUTABLE]" >&2; exit 2; }

bash tools/setup.sh
if [[ -z $game ]]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLIX_BUILD_TESTS=OFF >/dev/null
    cmake --build build/release --target vorlix
    game=build/release/vorlix
fi
[[ -x $game ]] || { echo "soak: no executable at $game" >&2; exit 2; }

work=$(mktemp -d)
cleanup() {
    [[ -n ${game_pid:-} ]] && kill "$game_pid" 2>/dev/null || true
    [[ -n ${xvfb_pid:-} ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# The game keeps its settings and best scores here, not in the home folder.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

# A 1920x1080 screen, so the window opens at the game's own 1280x720 and the clicks
# below, in window pixels, land where the game's buttons are.
source tools/smoke/virtual_display.sh
start_virtual_display
export VORLIX_FPS_CAP=${VORLIX_FPS_CAP:-60}

sanitized=no
if ldd "$game" | grep -q libasan; then
    sanitized=yes
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
    if [[ -f tools/smoke/lsan.supp && -z ${LSAN_OPTIONS:-} ]]; then
        export LSAN_OPTIONS="suppressions=$PWD/tools/smoke/lsan.supp"
    fi
fi

"$game" >"$work/out" 2>"$work/err" &
game_pid=$!
window=$(wait_for_game_window) || { echo "soak: no Vorlix window"; cat "$work/err"; exit 1; }

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$game_pid/status" 2>/dev/null || echo 0; }
# The game logs each entity it destroys: a fire goes at each game over, figures with it.
count_lines() { grep -c "^Destroying $1" "$work/out" || true; }

# Keys go to the window under the pointer (no window manager: the focus follows it).
# Shop rows and the shopkeeper's walk follow the real pictures' layout.
pick() { echo $((RANDOM % ($2 - $1 + 1) + $1)); }
act() {
    local draw=$((RANDOM % 100))
    if ((draw < 15)); then          # the start and restart buttons, held a moment
        xdotool mousemove --window "$window" "$(pick 440 840)" "$(pick 300 560)" mousedown 1
        sleep 0.$(pick 1 5); xdotool mouseup 1
    elif ((draw < 25)); then        # the shopkeeper's place and the shop's three buttons
        local y; y=$(pick 0 3); y=$((y == 0 ? $(pick 290 430) : y == 1 ? $(pick 170 250) : y == 2 ? $(pick 390 470) : $(pick 585 625)))
        xdotool mousemove --window "$window" "$(pick 430 700)" "$y" click 1
    elif ((draw < 60)); then        # steering while shooting, held
        local key; key=$(printf '%s\n' Up Down | shuf -n 1)
        xdotool mousemove --window "$window" "$(pick 900 1270)" "$(pick 10 700)" keydown space keydown "$key"
        sleep 0.$(pick 1 9); xdotool keyup "$key"; sleep 0.$(pick 1 9); xdotool keyup space
    elif ((draw < 63)); then        # the pause, or closing the shop
        xdotool keydown Escape; sleep 0.05; xdotool keyup Escape
    elif ((draw < 68)); then        # another key, another button
        xdotool key "$(printf '%s\n' a Return Left Right p | shuf -n 1)"
        xdotool click "$(pick 1 3)"
    else                            # a move, sometimes with the left button held on the field
        xdotool mousemove --window "$window" "$(pick 0 1279)" "$(pick 0 719)"
        ((draw < 75)) && { xdotool mousedown 1; sleep 0.$(pick 1 9); xdotool mouseup 1; }
    fi
}

echo "soak: $game for $minutes min on $DISPLAY (sanitizers: $sanitized, frame cap $VORLIX_FPS_CAP)"
start=$SECONDS
end=$((start + minutes * 60))
next_sample=$start
samples=()
after_game_over=()
game_overs=0
while ((SECONDS < end)); do
    kill -0 "$game_pid" 2>/dev/null || { echo "soak: the game ended early"; cat "$work/err"; exit 1; }
    act >/dev/null 2>&1 || true
    if ((SECONDS >= next_sample)); then
        next_sample=$((SECONDS + sample_seconds))
        samples+=("$((SECONDS - start)) $(rss_kib)")
        now=$(count_lines FireEntity)
        if ((now > game_overs)); then
            game_overs=$now
            after_game_over+=("$((SECONDS - start)) $(rss_kib)")
        fi
    fi
done
final=$(rss_kib)
figures=$(count_lines EnemyEntity)
starts=$(grep -c '^Destroying StartButtonEntity\|^Destroying RestartButtonEntity' "$work/out" || true)

# Closed as a window manager would: the game stops its systems and exits (and, under
# LeakSanitizer, reports leaks on the way out).
/usr/bin/python3 tools/smoke/close_window.py Vorlix >/dev/null
status=0
wait "$game_pid" || status=$?
game_pid=

summary() {
    local name=$1; shift
    printf '%s\n' "$@" | awk -v name="$name" -v warm="$warmup_seconds" '
        { t[NR] = $1; r[NR] = $2 }
        END {
            for (i = 1; i <= NR && t[i] < warm; ++i) {}
            if (i > NR) { printf "%s: no sample after the %d s warm-up\n", name, warm; exit }
            base = r[i]; max = base
            for (j = i; j <= NR; ++j) if (r[j] > max) max = r[j]
            printf "%s (%d samples): warm-up %.1f MiB at %d s, final %.1f MiB at %d s, growth %+.2f MiB, largest growth %+.2f MiB\n",
                   name, NR - i + 1, base / 1024, t[i], r[NR] / 1024, t[NR], (r[NR] - base) / 1024, (max - base) / 1024
        }'
}
echo "soak: $((SECONDS - start)) s, $starts games started, $game_overs game overs, $figures enemy figures released at game overs"
summary "resident memory" "${samples[@]}"
((${#after_game_over[@]})) && summary "resident memory after game overs" "${after_game_over[@]}"
echo "soak: last resident memory $(awk -v k="$final" 'BEGIN { printf "%.1f MiB", k / 1024 }'), exit status $status"
if grep -q "LeakSanitizer\|AddressSanitizer\|runtime error" "$work/err"; then
    echo "soak: the sanitizers reported:"; cat "$work/err"; exit 1
fi
exit "$status"

#!/usr/bin/env bash
# The real game's sound, in Xvfb with SDL's disk audio driver (which writes what it plays
# to a file): silent until a dragon leaves, then the shot is in the output. The game runs
# from a copy laid out as installed, whose only sound is the shot, so nothing else can be
# mistaken for it. Then, without an audio device, the game says so in one line and closes
# with status 0.
#
#   tools/smoke/sound_smoke.sh PATH_TO_VORLIX SOURCE_DIR
set -euo pipefail
game=${1:?usage: sound_smoke.sh PATH_TO_VORLIX SOURCE_DIR}
source_dir=${2:?usage: sound_smoke.sh PATH_TO_VORLIX SOURCE_DIR}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
# The game keeps its settings and best scores here, not in the home folder.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

source "$here/virtual_display.sh"
start_virtual_display
start_window_manager || { echo "openbox did not start"; exit 1; }

fail() { echo "FAIL: $*"; echo "--- stdout (end)"; tail -n 20 "$work/out"; echo "--- stderr"; cat "$work/err"; exit 1; }
# Samples in bytes [from, to) of the raw output (16-bit stereo) that are not silence.
loud_samples() {
    python3 - "$work/audio.raw" "$1" "$2" <<'PY'
import struct, sys
start, end = int(sys.argv[2]) & ~3, int(sys.argv[3]) & ~3
with open(sys.argv[1], "rb") as raw:
    raw.seek(start)
    data = raw.read(max(end - start, 0))
print(sum(1 for (s,) in struct.iter_unpack("<h", data) if s != 0))
PY
}
size() { stat -c %s "$work/audio.raw"; }

# A copy laid out as installed: <prefix>/bin/vorlix finds <prefix>/share/vorlix/assets.
mkdir -p "$work/prefix/bin" "$work/prefix/share/vorlix"
cp "$game" "$work/prefix/bin/vorlix"
cp -r "$source_dir/assets" "$work/prefix/share/vorlix/assets"
find "$work/prefix/share/vorlix/assets/sounds" -name '*.ogg' ! -name shot.ogg -delete

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" timeout 60 "$work/prefix/bin/vorlix" \
    >"$work/out" 2>"$work/err" &
game_pid=$!
window=$(wait_for_game_window) || fail "no window"
wait_for_game_ready "$work/out" || fail "the game never ran its frames"
eval "$(xdotool getwindowgeometry --shell "$window")"
# JOUER, held a moment as a player does.
xdotool mousemove $((X + 640)) $((Y + 360)) mousedown 1 sleep 0.2 mouseup 1
wait_until 30 has_line "$work/out" '^Destroying StartButtonEntity0$' || fail "the click did not start a game"
before=$(size)
[[ $(loud_samples 0 "$before") == 0 ]] || fail "sound before any shot"
xdotool windowfocus --sync "$window"
xdotool keydown space sleep 0.1 keyup space
# The shot, once the driver has written it.
shot_heard() {
    after=$(size)
    loud=$(loud_samples "$before" "$after")
    [[ $loud -gt 1000 ]]
}
wait_until 30 shot_heard || fail "no sound when the dragon left ($loud loud samples)"
/usr/bin/python3 "$here/close_window.py" Vorlix >/dev/null
status=0
wait "$game_pid" || status=$?
game_pid=
[[ $status == 0 ]] || fail "exit status $status"
echo "sound smoke: silent until the shot, then $loud loud samples in $(((after - before) / 4)) frames"

# No audio device: one line, and the game plays on.
SDL_AUDIODRIVER=nonexistent timeout 60 "$game" >"$work/out" 2>"$work/err" &
game_pid=$!
/usr/bin/python3 "$here/close_window.py" Vorlix >/dev/null || fail "no window without audio"
status=0
wait "$game_pid" || status=$?
game_pid=
[[ $status == 0 ]] || fail "exit status $status without audio"
expected="vorlix: no audio: Audio target 'nonexistent' not available; playing silently"
[[ $(cat "$work/err") == "$expected" ]] || fail "expected exactly: $expected"
grep -q "Destroying <System CollisionSystem>" "$work/out" || fail "the game did not stop as usual"
echo "sound smoke: without a device, one line and status 0"

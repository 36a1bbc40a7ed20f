#!/usr/bin/env bash
# Fuzzes the replay reader with libFuzzer (Debian's clang, ASan and UBSan) for a while:
#
#   bash tools/fuzz/replay_reader.sh          # 60 seconds
#   bash tools/fuzz/replay_reader.sh 3600     # an hour
#
# The corpus starts from the README's screenshot run and small files of each version; it
# grows in build/fuzz-replay-reader/corpus. A finding stops the run with its input saved
# there as crash-* and a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
out=build/fuzz-replay-reader
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -ffp-contract=off -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I. $(pkg-config --cflags sdl2) tools/fuzz/replay_reader_fuzzer.cpp engine/platform/replay/replay.cpp engine/core/whole_number.cpp \
    engine/core/contract.cpp engine/core/app_name.cpp -o "$out/replay_reader_fuzzer"
cp tools/pictures/screenshot.replay "$out/corpus/screenshot.replay"
printf 'vorlix-replay 1\nseed 1\nf 16\nend 1\n' >"$out/corpus/v1.replay"
printf 'vorlix-replay 2\nseed 18446744073709551615\nf 16 mm 640 360 md 1 640 360 kd 32\nf 17 mu 1 640 360 ku 32\nend 2\n' \
    >"$out/corpus/v2.replay"
printf 'vorlix-replay 3\nseed 7\nf 16\nf 16 kd 273\ngame 1\nend 2\n' >"$out/corpus/v3.replay"
cd "$out"
exec ./replay_reader_fuzzer -max_total_time="$seconds" -max_len=65536 -timeout=10 -print_final_stats=1 corpus

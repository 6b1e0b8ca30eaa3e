#!/usr/bin/env bash
# Builds the signal reader's fuzz target with clang-14 (libFuzzer, ASan, UBSan)
# and runs it on one core, growing fuzz/corpus from fuzz/seeds.
#   fuzz/build_and_run.sh [seconds]      default 600
# Findings land in fuzz/crashes/ (not kept). Afterwards the corpus is merged
# down to the inputs that add coverage, so only those are kept.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-600}
OUT=build-fuzz
mkdir -p "$OUT/corpus-work" fuzz/corpus fuzz/crashes

cmake -S . -B "$OUT" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWAVELET_DEMO_FUZZ=ON -DWAVELET_DEMO_BUILD_UI=OFF -DWAVELET_DEMO_BUILD_BENCH=OFF >/dev/null
cmake --build "$OUT" -j "$(nproc)" --target fuzz_signal_reader

"$OUT/fuzz/fuzz_signal_reader" -max_len=512 -timeout=10 -dict=fuzz/signal.dict -rss_limit_mb=2048 \
    -max_total_time="$SECONDS_TO_RUN" -print_final_stats=1 -artifact_prefix=fuzz/crashes/ \
    "$OUT/corpus-work" fuzz/corpus fuzz/seeds 2>&1 | tee "$OUT/fuzz.log" | grep -E 'DONE|stat::|ERROR|pulse' || true

# Keep only what adds coverage beyond the seeds.
mkdir -p "$OUT/corpus-merged"
rm -f "$OUT/corpus-merged"/*
cp fuzz/seeds/* "$OUT/corpus-merged/"
"$OUT/fuzz/fuzz_signal_reader" -merge=1 "$OUT/corpus-merged" "$OUT/corpus-work" fuzz/corpus 2>&1 | tail -n 2
rm -f fuzz/corpus/*
for f in "$OUT/corpus-merged"/*; do
    name=$(basename "$f")
    [ -e "fuzz/seeds/$name" ] || cp "$f" fuzz/corpus/
done
echo "kept corpus: $(ls fuzz/corpus | wc -l) files, $(du -sk fuzz/corpus | cut -f1) KB"

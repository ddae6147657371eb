#!/usr/bin/env bash
# fuzz.sh [seconds]: builds the libFuzzer targets with clang and runs each for a while on its corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-20}
"$root/scripts/deps.sh"
dir=$root/build-fuzz
CC=clang-14 CXX=clang++-14 "$root/scripts/build.sh" "$dir" -DTELVO_FUZZ=ON -DTELVO_BENCH=OFF
shopt -s nullglob
for f in "$dir"/fuzz-bin/fuzz_*; do
  name=$(basename "$f")
  corpus=$root/fuzz/corpus/${name#fuzz_}
  work=$(mktemp -d)
  [[ -d $corpus ]] && cp -r "$corpus"/. "$work"/
  echo "== $name (${secs}s)"
  "$f" -max_total_time="$secs" -timeout=5 -rss_limit_mb=2048 "$work" 2>&1 | tail -n 3
  rm -rf "$work"
done

#!/usr/bin/env bash
# fuzz.sh [seconds]: builds the libFuzzer targets with clang and runs each for a while on its corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-20}
"$root/scripts/deps.sh"
dir=$root/build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTELVO_FUZZ=ON -DTELVO_BENCH=OFF >/dev/null
# Only the fuzz targets (and what they link) are built here.
targets=$(ninja -C "$dir" -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
if [[ -z "$targets" ]]; then echo "no fuzz targets"; exit 0; fi
# shellcheck disable=SC2086
cmake --build "$dir" -j"$(nproc)" --target $targets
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

#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh                 normal build in build/
#   scripts/test.sh address         ASan+UBSan build in build-asan/
#   scripts/test.sh thread          TSan build in build-tsan/ (tests labelled "tsan" only)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}
"$root/scripts/deps.sh"
export QT_QPA_PLATFORM=offscreen
case "$mode" in
  "")      dir=$root/build;      "$root/scripts/build.sh" "$dir"; label=() ;;
  address) dir=$root/build-asan; "$root/scripts/build.sh" "$dir" -DTELVO_SANITIZE=address -DTELVO_BENCH=OFF; label=()
           export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
           export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp ;;
  thread)  dir=$root/build-tsan; "$root/scripts/build.sh" "$dir" -DTELVO_SANITIZE=thread -DTELVO_BENCH=OFF; label=(-L tsan)
           export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" "${label[@]}"

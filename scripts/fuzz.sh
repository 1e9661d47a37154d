#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz/ and runs
# one of them (or all) for the given number of seconds each, starting from
# its seed corpus in tests/fuzz/<target>/. New inputs go to
# build-fuzz/corpus/<target>/; a crash is written to build-fuzz/crashes/
# and should be added to the seed corpus once fixed.
#   scripts/fuzz.sh fuzz_pos_soap_rows 600
#   scripts/fuzz.sh all 60
set -euo pipefail
source "$(dirname "$0")/common.sh"

target="${1:-all}"
seconds="${2:-60}"
build="$root/build-fuzz"
targets=()
for source in "$root"/tests/fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
if [ "$target" != all ]; then
  [[ " ${targets[*]} " == *" $target "* ]] || { echo "fuzz: unknown target $target (${targets[*]})" >&2; exit 2; }
  targets=("$target")
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVANT_FUZZ=ON \
  -DBREVANT_TESTS=OFF -DBREVANT_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "${BREVANT_FUZZ_JOBS:-2}"

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
status=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/crashes/$t"
  echo "fuzz: $t for ${seconds}s"
  # A reply of 64 KiB is plenty to show work that grows faster than the
  # input. One input running 60 s counts as a hang: less, and a busy
  # machine's pauses are reported as hangs (rerun a timeout-* file alone to
  # tell).
  "$build/tests/fuzz/$t" "$build/corpus/$t" "$root/tests/fuzz/$t" -max_total_time="$seconds" \
    -max_len=65536 -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
    -dict="$root/tests/fuzz/xml.dict" -artifact_prefix="$build/crashes/$t/" || status=1
done
exit $status

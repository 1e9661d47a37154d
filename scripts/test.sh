#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors, then runs every test. The
# libraries are shared there, so each of the many test programs links quickly,
# and debug information is kept to line tables: enough for the sanitizers'
# stack traces, and a third less compile time than full debug information.
# The test build uses clang and its linker: in this build clang compiles our
# files in about two thirds of gcc's time, and the test programs share
# precompiled Qt headers (see tests/CMakeLists.txt). The program's own build
# (run.sh) stays on the default compiler. The benchmarks and the libFuzzer
# programs are built too, so every target a default build makes compiles;
# running them stays with bench/ and scripts/fuzz.sh.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build="$root/build-test"
export CC=clang CXX=clang++
# A folder configured earlier with another compiler is configured afresh
# (CMake keeps the first compiler it found); ninja then rebuilds what the
# new compile lines changed.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:FILEPATH=.*clang++' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBREVANT_SANITIZE=ON -DBREVANT_WERROR=ON -DBREVANT_BENCH=ON \
  -DBREVANT_SHARED_LIBS=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld >/dev/null
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
# Tests never touch the user's own settings or keyring.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
# The sanitizers' settings (leak checks, the symbolizer) come with each test
# from tests/CMakeLists.txt, so a plain ctest in build-test runs the same.
cd "$build"
ctest --output-on-failure -j "$(nproc)"

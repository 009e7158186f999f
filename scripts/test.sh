#!/usr/bin/env bash
# Installs what is missing, builds Quib and runs every test: unit and
# end-to-end tests, then both again in a sanitizer build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)

cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build" -j "$jobs"
ctest --test-dir "$top/build" --output-on-failure -j "$jobs"

cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQUIB_SANITIZE=ON -DQUIB_BENCH=OFF
cmake --build "$top/build-asan" -j "$jobs"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The model's own code must not leak; Tcl/Tk keep their memory until exit.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs" -L unit
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs" -L e2e

# Fuzz the file readers for a bounded time (clang, libFuzzer).
"$top/tests/fuzz/run_fuzz.sh" 20

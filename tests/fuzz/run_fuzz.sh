#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz, replays each target's
# seed corpus, then fuzzes each target for a bounded time.
# usage: run_fuzz.sh [seconds per target, default 20]
# (QUIB_FUZZ_MAX_LEN: the longest input made while fuzzing, default 16384)
# A crash leaves its input in build-fuzz/artifacts/; make it a unit-test
# fixture once the reader is mended.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-20}
# The longest input the fuzzing makes (the replay takes files of any size).
max_len=${QUIB_FUZZ_MAX_LEN:-16384}
build=$top/build-fuzz
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIB_FUZZ=ON -DQUIB_TESTS=OFF -DQUIB_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz

mkdir -p "$build/artifacts"
# A small quarantine keeps freed memory warm: each input is small, and a
# stale pointer is met within the same input.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16
# Undefined behaviour (built in as -fno-sanitize-recover) ends the run with
# the place it happened.
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1
for source in "$top"/tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  seeds=$top/tests/fuzz/corpus/${name%_fuzz}
  target=$build/tests/fuzz/$name
  # Folders of real files from installed packages, one a line in
  # corpus/<name>.extra, seed the target too where they exist.
  extra=()
  if [ -f "$seeds.extra" ]; then
    while read -r folder; do
      [ -d "$folder" ] && extra+=("$folder")
    done <"$seeds.extra"
  fi
  echo "== $name: replaying $seeds ${extra[*]}"
  "$target" -runs=0 -close_fd_mask=1 "$seeds" "${extra[@]}"
  # New inputs go to a scratch corpus; the committed seeds stay as they are.
  work=$build/corpus/$name
  mkdir -p "$work"
  # The replay above reads the real files whole; the fuzzing works on inputs
  # of at most max_len bytes (longer files are cut): a megabyte document
  # mutated byte by byte costs a thousand small ones and finds no more.
  echo "== $name: fuzzing for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len="$max_len" -close_fd_mask=1 -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/$name-" "$work" "$seeds" "${extra[@]}"
done
echo "fuzzing done"

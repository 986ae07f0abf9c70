#!/bin/sh
# Runs every fuzz target for SECONDS each (default 600) in a clang fuzz build (build-fuzz),
# then the soak: a thousand runs of each program with random key scripts under the
# sanitizers.  New inputs are kept in build-fuzz/tests/fuzz/corpus/<target>; an input that
# breaks a property is saved as build-fuzz/tests/fuzz/<target>-crash-*.
#   tools/fuzz.sh [SECONDS] [JOBS]
set -e
cd "$(dirname "$0")/.."
secs=${1:-600}
jobs=${2:-4}
# The fuzz preset's build (clang, Ninja), as CI configures it, with longer runs.
cmake --preset fuzz -DQUILLANE_FUZZ_SECONDS="$secs" -DQUILLANE_SOAK_RUNS=1000 >/dev/null
cmake --build build-fuzz -j"$jobs"
ctest --test-dir build-fuzz -L 'fuzz|soak' -j"$jobs" --output-on-failure --timeout $((secs * 2 + 1200))

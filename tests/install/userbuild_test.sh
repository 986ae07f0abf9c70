#!/bin/sh
# A user's build needs only a compiler, CMake and ncursesw: with the tests and the
# benchmarks off, neither GoogleTest nor Google Benchmark is looked for, and a configure
# that may not find them succeeds.
# usage: userbuild_test.sh SOURCE_DIR WORK_DIR
set -eu
src=$1 work=$2
rm -rf "$work"
if ! cmake -S "$src" -B "$work" -DBUILD_TESTING=OFF -DQUILLANE_BENCH=OFF \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        > "$work.log" 2>&1; then
    cat "$work.log"
    echo "FAIL: a configure without tests and benchmarks needs what they need" >&2
    exit 1
fi
# Nothing of the tests or the benchmarks is left to build, and the programs are.
cmake --build "$work" --target help > "$work/targets"
if grep -Eq '(_test|bench_[a-z_]+)$' "$work/targets"; then
    grep -E '(_test|bench_[a-z_]+)$' "$work/targets"
    echo "FAIL: test or benchmark targets are still configured" >&2
    exit 1
fi
for target in quillane installer mkqexe; do
    grep -Eq "[ .]$target\$" "$work/targets" || { echo "FAIL: no target $target" >&2; exit 1; }
done
rm -rf "$work" "$work.log"
echo "configured without GoogleTest and Google Benchmark"

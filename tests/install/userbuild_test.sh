#!/bin/sh
# A user's build needs only a compiler, CMake and ncursesw: with the tests off, as the
# README's first command configures it, the benchmarks are off too, neither GoogleTest nor
# Google Benchmark is looked for, and a configure that may not find them succeeds. Named
# on their own, the benchmarks are built without the tests.
# usage: userbuild_test.sh SOURCE_DIR WORK_DIR
set -eu
src=$1 work=$2

# Configures a fresh WORK_DIR with the options given and lists its targets in
# $work/targets; a configure that fails shows its log.
configure() {
    rm -rf "$work"
    if ! cmake -S "$src" -B "$work" "$@" > "$work.log" 2>&1; then
        cat "$work.log"
        echo "FAIL: a configure with $* needs what it should not" >&2
        exit 1
    fi
    cmake --build "$work" --target help > "$work/targets"
}

configure -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
# Nothing of the tests or the benchmarks is left to build, and the programs are.
if grep -Eq '(_test|bench_[a-z_]+)$' "$work/targets"; then
    grep -E '(_test|bench_[a-z_]+)$' "$work/targets"
    echo "FAIL: test or benchmark targets are still configured" >&2
    exit 1
fi
for target in quillane installer mkqexe; do
    grep -Eq "[ .]$target\$" "$work/targets" || { echo "FAIL: no target $target" >&2; exit 1; }
done

configure -DBUILD_TESTING=OFF -DQUILLANE_BENCH=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
grep -Eq '[ .]bench_floor$' "$work/targets" \
    || { echo "FAIL: -DQUILLANE_BENCH=ON without the tests builds no benchmarks" >&2; exit 1; }
rm -rf "$work" "$work.log"
echo "configured without GoogleTest and Google Benchmark; the benchmarks alone on request"

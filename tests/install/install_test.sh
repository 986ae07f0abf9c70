#!/bin/sh
# `cmake --install` into a fresh prefix gives working programs with their manual pages and
# documentation.
# usage: install_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -eu
src=$1 build=$2 work=$3
. "$src/tests/install/programs.sh"
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" || fail "cmake --install failed"
check_programs "$work/prefix/bin" "$work/prefix/share/man" "$work"
doc=$work/prefix/share/doc/quillane
for f in README.md demo-layout.txt; do
    [ -f "$doc/$f" ] || fail "no $doc/$f"
done
check_links "$doc/README.md" "$work"
# The demo layout makes a target the installer reads.
mkdir -p "$work/demo"
"$work/prefix/bin/mkqexe" --layout "$doc/demo-layout.txt" "$work/demo/Q.EXE" || fail "mkqexe --layout failed"
echo "installed programs, manual pages and documentation work"

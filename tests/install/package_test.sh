#!/bin/sh
# `cpack -G DEB` makes a Debian package that declares what it needs; unpacked with
# dpkg-deb -x, its programs run from there.
# usage: package_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -eu
src=$1 build=$2 work=$3
. "$src/tests/install/programs.sh"
rm -rf "$work"
mkdir -p "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb=$(ls "$work"/out/*.deb)
[ -f "$deb" ] || fail "cpack made no .deb"
dpkg-deb -f "$deb" Package > "$work/name"
grep -qx quillane "$work/name" || fail "the package is called $(cat "$work/name")"
# Dependencies found by dpkg-shlibdeps: the C library and ncursesw (its terminfo part).
dpkg-deb -f "$deb" Depends > "$work/depends"
grep -q 'libc6' "$work/depends" || fail "Depends lacks libc6: $(cat "$work/depends")"
grep -Eq 'libncursesw|libtinfo' "$work/depends" || fail "Depends lacks ncursesw: $(cat "$work/depends")"
dpkg-deb -x "$deb" "$work/root"
check_programs "$work/root/usr/bin" "$work/root/usr/share/man" "$work"
[ -f "$work/root/usr/share/doc/quillane/README.md" ] || fail "the package holds no README"
check_links "$work/root/usr/share/doc/quillane/README.md" "$work"
grep -q '^License: Expat$' "$work/root/usr/share/doc/quillane/copyright" \
    || fail "the package has no copyright file that names its licence"
echo "package $(basename "$deb"): Depends: $(cat "$work/depends")"

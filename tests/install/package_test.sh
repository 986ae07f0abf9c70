#!/bin/sh
# `cpack -G DEB` makes a Debian package that declares what it needs and that Debian's
# lintian finds no error or warning in; unpacked with dpkg-deb -x, its programs run from
# there, and its changelog is of the package's version.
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
check_programs "$work/root/usr/bin" "$work/root/usr/share/man" "$work" .gz
doc=$work/root/usr/share/doc/quillane
[ -f "$doc/README.md" ] || fail "the package holds no README"
check_links "$doc/README.md" "$work"
grep -q '^License: Expat$' "$doc/copyright" || fail "the package has no copyright file that names its licence"
dpkg-deb -f "$deb" Version > "$work/debversion"
gzip -dc "$doc/changelog.gz" | head -n 1 > "$work/changes"
grep -qF "quillane ($(cat "$work/debversion"))" "$work/changes" \
    || fail "the changelog's last entry, $(cat "$work/changes"), is not of version $(cat "$work/debversion")"
command -v lintian > /dev/null || fail "lintian is not installed (tools/setup.sh --tests installs it)"
lintian --fail-on error,warning "$deb" > "$work/lintian" 2>&1 \
    || { cat "$work/lintian"; fail "lintian finds errors or warnings in the package"; }
echo "package $(basename "$deb"): Depends: $(cat "$work/depends")"

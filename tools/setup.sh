#!/bin/sh
# Installs what a fresh Debian machine lacks to build the programs (CMake, and Ninja, the
# generator of CMakePresets.json; make for a build configured without a preset); with
# --tests, what the tests, the benchmarks and the package test use as well: GoogleTest and
# Google Benchmark, tmux for the terminal tests, Chromium with the DejaVu fonts (and zlib to
# read its pictures) for the pictures' test in a browser engine, mandoc for the manual
# pages' lint, cmark to render the README as a plain CommonMark reader does, dpkg-dev and
# lintian for the package test, clang with its fuzzer run-time (which clang only
# recommends) for the fuzz build, and clang-format 14 for the layout check.
# usage: tools/setup.sh [--tests]
set -e
need=""
pkgs="cmake ninja-build g++ make pkg-config libncurses-dev"
case "${1:-}" in
    "") ;;
    --tests) pkgs="$pkgs libgtest-dev libgmock-dev libbenchmark-dev tmux chromium fonts-dejavu-core
                   zlib1g-dev mandoc cmark dpkg-dev lintian clang libclang-rt-14-dev clang-format-14" ;;
    *) echo "usage: tools/setup.sh [--tests]" >&2; exit 2 ;;
esac
have() { dpkg -s "$1" >/dev/null 2>&1; }
for pkg in $pkgs; do
    have "$pkg" || need="$need $pkg"
done
if [ -n "$need" ]; then
    echo "installing:$need"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -q
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $need
fi

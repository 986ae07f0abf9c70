#!/bin/sh
# Installs what a fresh Debian machine lacks to build, test and package the programs (clang and its
# fuzzer run-time, which clang only recommends, for the fuzz build).
set -e
need=""
have() { dpkg -s "$1" >/dev/null 2>&1; }
for pkg in cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev tmux mandoc dpkg-dev \
           clang libclang-rt-14-dev; do
    have "$pkg" || need="$need $pkg"
done
if [ -n "$need" ]; then
    echo "installing:$need"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -q
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $need
fi

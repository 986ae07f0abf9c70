#!/bin/sh
# Installs what a fresh Debian machine lacks to build and test the programs.
set -e
need=""
have() { dpkg -s "$1" >/dev/null 2>&1; }
for pkg in cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev tmux mandoc; do
    have "$pkg" || need="$need $pkg"
done
if [ -n "$need" ]; then
    echo "installing:$need"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -q
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $need
fi

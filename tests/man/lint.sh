#!/bin/sh
# Lints one manual page: every message of mandoc at warning level or above fails it.
# usage: lint.sh MANDOC PAGE
if ! [ -x "$1" ]; then
    echo "mandoc is not installed (tools/setup.sh --tests installs it)"
    exit 1
fi
out=$("$1" -Tlint -Wwarning "$2" 2>&1)
status=$?
if [ -n "$out" ] || [ "$status" -ne 0 ]; then
    printf '%s\n' "$out"
    exit 1
fi

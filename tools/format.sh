#!/bin/sh
# Lays out the tracked C++ sources by .clang-format, or with --check only says whether they
# already are (exit 1 and each place that differs).  clang-format's output differs between
# versions, so only version 14 (Debian 12's) is used.
#   tools/format.sh [--check]
set -e
cd "$(dirname "$0")/.."
case "${1-}" in
    "") mode=-i ;;
    --check) mode="--dry-run -Werror" ;;
    *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac
tool=clang-format-14
command -v "$tool" >/dev/null 2>&1 || tool=clang-format
if ! version=$("$tool" --version 2>/dev/null); then
    echo "tools/format.sh: clang-format 14 is not installed (Debian: apt-get install clang-format-14)" >&2
    exit 2
fi
case "$version" in
    *"clang-format version 14."*) ;;
    *) echo "tools/format.sh: $tool is not clang-format 14 but: $version" >&2; exit 2 ;;
esac
git ls-files -z '*.cpp' '*.h' ':!:tests/fuzz/corpus' | xargs -0 "$tool" $mode || exit 1

#!/bin/sh
# Makes the README's pictures in docs/pictures/: runs Quillane and the installer in script
# mode on a small fixture, with the key scripts of tools/pictures/, and draws the screens
# they dump with snapsvg.
#
# usage: tools/pictures.sh [--no-build] [BUILD_DIR [OUT_DIR]]
#   BUILD_DIR defaults to build; it is configured (without the tests) when it has no CMake
#   cache yet, and the four programs needed are built when they are out of date (not with
#   --no-build).
#   OUT_DIR defaults to docs/pictures.
# The fixture's files carry fixed times and the programs' clock is fixed, so the same
# programs give the same pictures.
set -eu

src=$(cd "$(dirname "$0")/.." && pwd)
build_first=1
if [ "${1:-}" = --no-build ]; then
    build_first=0
    shift
fi
build=${1:-$src/build}
out=${2:-$src/docs/pictures}
keys=$src/tools/pictures

if [ "$build_first" -eq 1 ]; then
    # A folder made here is made as the user preset makes build/ (Ninja, Release), so that
    # the preset can take it over: CMake never changes a folder's generator.
    [ -f "$build/CMakeCache.txt" ] ||
        cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    cmake --build "$build" --parallel 4 --target quillane installer mkqexe snapsvg
fi
build=$(cd "$build" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

# A file of the fixture: PATH, its time (UTC) and a line of content.
file() {
    mkdir -p "$(dirname "$tmp/$1")"
    printf '%s\n' "$3" > "$tmp/$1"
    TZ=UTC touch -d "$2" "$tmp/$1"
}

# Two drives: C a small work disk, D a backup disk.
file c/AUTOEXEC.BAT       '1994-03-10 08:12:30' 'PATH C:\DOS'
file c/README.TXT         '1994-03-10 08:14:02' 'Read me first.'
file c/letters/BANK.TXT   '1994-11-02 16:40:12' 'Dear Sir,'
file c/letters/BANK.BAK   '1994-11-02 16:31:48' 'Dear Sir'
file c/letters/landlord.txt '1995-01-17 10:05:26' 'Dear Madam,'
file "c/letters/Long letter to Ann.txt" '1995-02-14 21:47:10' 'Dear Ann,'
file c/reports/1995/Q1.TXT '1995-04-03 09:00:00' 'First quarter'
file c/reports/1995/Q2.TXT '1995-07-03 09:00:00' 'Second quarter'
file c/reports/1995/Q3.TXT '1995-10-02 09:00:00' 'Third quarter'
file c/reports/1995/SUMMARY.BAK '1995-10-02 17:22:44' 'Summary'
file c/src/quillane/NOTES.TXT '1995-06-21 13:37:06' 'To do'
file c/src/quillane/QUILLANE.PAS '1995-06-21 13:36:58' 'program Quillane;'
file d/BACKUP/CONFIG.BAK  '1994-03-09 19:02:16' 'FILES=30'
file d/BACKUP/READ.ME/OLD.TXT '1993-12-24 11:11:10' 'not searched: its directory has an extension'
file d/ARCHIVE/1994.TXT   '1994-12-31 23:59:58' 'The year'

# Runs a program of the build in script mode in folder DIR, which is the root of drive
# C: unless DRIVES maps more; its snapshots go to SNAPS.
run() {  # DIR DRIVES KEYS SNAPS PROGRAM
    status=0
    (cd "$1" && env TZ=UTC DOS_CONSOLE=script DOS_KEYS="$3" DOS_SCREEN="$4" \
        DOS_DRIVES="$2" DOS_LASTDRIVE=E DOS_VIDEO=3 DOS_ADAPTER=vga DOS_VERSION=6.22 \
        DOS_TIME=09:30:00.00 DOS_LPT1="$tmp/LPT1.TXT" "$5") 2> "$tmp/err" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "pictures: $5 ended with exit code $status; its last screen:" >&2
        sed -n '/^=== screen exit/,/^=== attributes/p' "$4" | grep -v '^ *$' >&2 || true
        cat "$tmp/err" >&2
        exit 1
    fi
}

# Draws the K-th snapshot of SNAPS as NAME.svg.
draw() {  # SNAPS K NAME TITLE
    "$build/tools/snapsvg" -n "$2" -t "$4" < "$1" > "$tmp/$3.svg"
    mv "$tmp/$3.svg" "$out/$3.svg"
    echo "wrote $out/$3.svg"
}

run "$tmp/c" "A=;C=$tmp/c;D=$tmp/d" "$keys/quillane.keys" "$tmp/quillane.snap" \
    "$build/locator/quillane"
draw "$tmp/quillane.snap" 1 quillane-setup "Quillane: the setup screen"
draw "$tmp/quillane.snap" 2 quillane-results "Quillane: the results page at the end of the search"

# The installer's target: the demo's made-up editor file, in the current directory.
mkdir -p "$tmp/editor"
"$build/tools/mkqexe" --layout "$src/tools/demo-layout.txt" --at 40000 "$tmp/editor/Q.EXE"
run "$tmp/editor" "C=$tmp/editor" "$keys/installer.keys" "$tmp/installer.snap" \
    "$build/installer/installer"
draw "$tmp/installer.snap" 1 installer-editor "installer: editing a key in literal mode"
draw "$tmp/installer.snap" 2 installer-list "installer: the command list"

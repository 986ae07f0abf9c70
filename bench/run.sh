#!/usr/bin/env bash
# The bench table: Quillane's walk and listing, the installer's marker search, a results
# page turn on a terminal, idle CPU and peak memory, each measured side by side in one run
# against the tools a user would otherwise reach for (bfs, fd, cat, grep) and against the
# floor walk of bench/floor.cpp.  Times are medians of several warm runs (hyperfine).
#
#   bench/run.sh [BUILD_DIR]        (default: build-bench beside the sources)
#
# Settings: BENCH_RUNS (runs per command, default 10), BENCH_TREES (where the generated
# trees and installer targets are kept between runs, default BUILD_DIR/bench-trees; put it
# on a local disk), BENCH_JOBS (build jobs, default 8), BENCH_BIG=0 to leave out the trees
# of a million entries, BENCH_KEYS_MB (the one-string key script's size, default 100) and
# BENCH_MEM_CAP_MB (the address space that script's run may take, default 2048).
set -euo pipefail
set -f  # masks such as *.ZZQ are the programs' own, never the shell's

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$src/build-bench}" && cd "${1:-$src/build-bench}" && pwd)
runs=${BENCH_RUNS:-10}
trees=${BENCH_TREES:-$build/bench-trees}
big=${BENCH_BIG:-1}
keys_mb=${BENCH_KEYS_MB:-100}
mem_cap_mb=${BENCH_MEM_CAP_MB:-2048}
work=$build/bench-work
marker='DEREDO ZEVURU INSTALLATION AREA'

say() { printf '%s\n' "$*" >&2; }

# --- what the table needs on the machine ---
install_peers() {
    local need=""
    command -v bfs >/dev/null || need="$need bfs"
    command -v fdfind >/dev/null || need="$need fd-find"
    command -v hyperfine >/dev/null || need="$need hyperfine"
    [ -x /usr/bin/time ] || need="$need time"
    dpkg -s libbenchmark-dev >/dev/null 2>&1 || need="$need libbenchmark-dev"
    [ -z "$need" ] && return 0
    say "installing:$need"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -q >&2
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $need >&2
}

build_programs() {
    # What the programs need; the benchmarks' library comes with the peers above, not the
    # whole test set-up (a browser, lintian, clang).
    "$src/tools/setup.sh" >&2
    # Ninja, as the bench preset configures build-bench/, unless the folder has a generator.
    generator=""
    [ -f "$build/CMakeCache.txt" ] || generator="-G Ninja"
    # shellcheck disable=SC2086 # empty, or two words
    cmake -S "$src" -B "$build" $generator -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DQUILLANE_BENCH=ON >/dev/null
    cmake --build "$build" -j"${BENCH_JOBS:-8}" --target quillane installer mkqexe \
        bench_treegen bench_floor bench_pageturn bench_terminal_idle >&2
}

# A tree made once and kept while its options stay the same; NAME.entries holds its size.
make_tree() {
    local name=$1
    shift
    local stamp="$trees/$name.options"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ] && [ -d "$trees/$name" ] && [ -f "$trees/$name.entries" ]; then
        return 0
    fi
    rm -rf "$trees/$name" "$stamp" "$trees/$name.entries"
    say "making the tree $name ($*)"
    "$build/bench/bench_treegen" "$@" "$trees/$name" >"$trees/$name.entries"
    say "  $(cat "$trees/$name.entries") entries"
    printf '%s' "$*" >"$stamp"
}

# An installer target of SIZE bytes with its marker at the very end, behind FILLER ("plain":
# mkqexe's own bytes; "repeat": the marker's first 30 characters over and over).  Written
# in large blocks: the host's cache keeps a file in pieces as large as it was written in,
# and reads it back the faster for it, for cat and the installer alike.
make_target() {  # name size filler
    local dir=$trees/targets/$1 size=$2 area=634 trailer=64
    local stamp="$dir.options"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$2 $3" ] && [ -f "$dir/Q.EXE" ]; then return 0; fi
    say "making the installer target $1 ($size bytes, $3 filler)"
    rm -rf "$dir" "$stamp"
    mkdir -p "$dir"
    local at=$((size - ${#marker} - area - trailer))
    if [ "$3" = plain ]; then
        "$build/tools/mkqexe" --at $at --trailer $trailer "$dir/Q.EXE" >&2
    else
        "$build/tools/mkqexe" --at 0 --trailer $trailer "$dir/tail.bin" >&2
        { (set +o pipefail; yes -- "${marker:0:30}" | tr -d '\n' | head -c $at); cat "$dir/tail.bin"; } |
            dd of="$dir/Q.EXE" bs=16M iflag=fullblock status=none
        rm -f "$dir/tail.bin"
    fi
    printf '%s' "$2 $3" >"$stamp"
}

make_inputs() {
    mkdir -p "$trees" "$work" "$trees/empty"
    make_tree src100k --source 100000
    [ "$big" = 1 ] && make_tree src1m --source 1000000
    make_tree chain --chains 1 --depth 60 --files 200
    make_tree forest --chains 200 --depth 60 --files 9
    make_tree flat --flat 100000
    make_tree nm300k --packages 300000
    make_tree racy --fanout 50 --depth 1 --files 20 --root-files 20000 --alias 30
    make_target plain $((512 * 1024 * 1024)) plain
    make_target repeat $((256 * 1024 * 1024)) repeat
    # Key scripts: a space at every pause, more pauses than the largest listing has (18
    # lines a page, a directory's own line before its files).
    printf '<until "Any Other Key"> " "\n' >"$work/once.keys"
    local largest
    largest=$(cat "$trees/nm300k.entries")
    [ "$big" = 1 ] && largest=$(cat "$trees/src1m.entries")
    awk -v n=$((largest / 10 + 2)) 'BEGIN { for (i = 0; i < n; i++) print "<until \"Any Other Key\"> \" \"" }' >"$work/pages.keys"
    # Two pictures in the middle of a listing: the 50th page and the 51st.
    awk 'BEGIN { for (i = 1; i < 50; i++) print "<until \"Any Other Key\"> \" \""
                 print "<until \"Any Other Key\"> <dump> \" \" <until \"Any Other Key\"> <dump> <Esc>" }' >"$work/turn.keys"
    printf '<until "Character left"> <Esc> <until "W to install"> "Q"\n' >"$work/installer.keys"
    # One string of BENCH_KEYS_MB megabytes.
    local bytes=$((keys_mb * 1000 * 1000))
    if [ ! -f "$work/string.keys" ] || [ "$(stat -c %s "$work/string.keys")" != $((bytes + 3)) ]; then
        { printf '"'; head -c $bytes /dev/zero | tr '\0' x; printf '"\n'; } >"$work/string.keys"
    fi
}

# --- measuring ---

# hyperfine over NAME=COMMAND pairs; prints "NAME MEDIAN CPU" lines (seconds; CPU is the
# mean user plus system time).  HYPERFINE_MORE adds options.
measure() {
    local csv=$work/last.csv args=()
    for pair in "$@"; do args+=(-n "${pair%%=*}" "${pair#*=}"); done
    if ! hyperfine -N --style none --warmup 2 --runs "$runs" ${HYPERFINE_MORE:-} --export-csv "$csv" \
        "${args[@]}" >"$work/hyperfine.log" 2>&1; then
        tail -5 "$work/hyperfine.log" >&2
        exit 1
    fi
    awk -F, 'NR > 1 { print $1, $4, $5 + $6 }' "$csv"
}

# Peak resident memory of a command, in KiB.
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

median_of() { awk -v k="$1" '$1 == k { print $2 }'; }
cpu_of() { awk -v k="$1" '$1 == k { print $3 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
# "ok" when the ratio is at most the limit, else "MISSED".
verdict() { awk -v r="$1" -v l="$2" 'BEGIN { print (r != "-" && r <= l) ? "ok" : "MISSED" }'; }

export DOS_CONSOLE=script DOS_SCREEN=/dev/null DOS_LPT1=
drives="C=$trees/src100k;F=$trees/flat;G=$trees/racy;H=$trees/empty;K=$trees/chain;L=$trees/forest;N=$trees/nm300k"

quillane() { printf '%s' "$build/locator/quillane /D=$1 /M=$2"; }
bench_floor_count() { "$build/bench/bench_floor" -v "$1"; }

# A walk with a mask that matches nothing: Quillane against bfs, fd on one thread and the
# floor, with the targets for bfs and fd (one limit) and for the floor ("-": none).
walk_row() {  # key label drive dir limit-bfs-fd limit-floor
    local key=$1 label=$2 d=$3 dir=$4 lb=$5 lf=$6 r
    export DOS_KEYS=$work/once.keys
    r=$(measure "quillane=$(quillane "$d" '*.ZZQ')" "bfs=bfs $dir -name *.zzq" \
        "fd=fdfind -u -j1 -g *.zzq $dir" "floor=$build/bench/bench_floor $dir")
    local q c b f fl qb qf ql
    q=$(median_of quillane <<<"$r"); c=$(cpu_of quillane <<<"$r")
    b=$(median_of bfs <<<"$r"); f=$(median_of fd <<<"$r"); fl=$(median_of floor <<<"$r")
    qb=$(ratio "$q" "$b"); qf=$(ratio "$q" "$f"); ql=$(ratio "$q" "$fl")
    local v="bfs $(verdict "$qb" "$lb") ($lb)"
    [ "$lf" != - ] && v="$v, fd $(verdict "$qf" "$lb") ($lb), floor $(verdict "$ql" "$lf") ($lf)"
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$label" "$(ms "$q")" "$(ms "$c")" \
        "$(ms "$b")" "$(ms "$f")" "$(ms "$fl")" "$qb" "$qf" "$ql" "$v"
    printf 'walk-%s %s\n' "$key" "$q" >>"$work/times"
    printf '| walk %s | %s | %s | %s | %s |\n' "$label" \
        "$(mib "$(peak_kib $(quillane "$d" '*.ZZQ'))")" "$(mib "$(peak_kib bfs "$dir" -name '*.zzq')")" \
        "$(mib "$(peak_kib fdfind -u -j1 -g '*.zzq' "$dir")")" \
        "$(mib "$(peak_kib "$build/bench/bench_floor" "$dir")")" >>"$work/memory"
}

list_row() {  # key label drive dir
    local key=$1 label=$2 d=$3 dir=$4 r
    export DOS_KEYS=$work/pages.keys
    r=$(measure "quillane=$(quillane "$d" '*.*')" "bfs=bfs $dir -printf '%p %t\n'")
    local q c b qb
    q=$(median_of quillane <<<"$r"); c=$(cpu_of quillane <<<"$r"); b=$(median_of bfs <<<"$r")
    qb=$(ratio "$q" "$b")
    printf '| `*.*` %s | %s | %s | %s | %s | %s (1.0) |\n' "$label" "$(ms "$q")" "$(ms "$c")" "$(ms "$b")" \
        "$qb" "$(verdict "$qb" 1.0)"
    printf 'list-%s %s\n' "$key" "$q" >>"$work/times"
    printf '| `*.*` %s | %s | %s | | |\n' "$label" "$(mib "$(peak_kib $(quillane "$d" '*.*'))")" \
        "$(mib "$(peak_kib bfs "$dir" -printf '%p %t\n')")" >>"$work/memory"
}

# Quillane's list against the script-mode walk of the same search on the same tree (its
# screen going nowhere, a space at every pause): the list reads the same walk, so it may
# cost no more.  A search that finds nothing ends the list with exit code 1, which only
# that row lets pass.
list_mode_row() {  # label drive mask
    local label=$1 d=$2 mask=$3 keys=$work/once.keys more=-i r
    [ "$mask" = '*.*' ] && keys=$work/pages.keys more=
    r=$(DOS_KEYS=$keys HYPERFINE_MORE=$more measure "list=$build/locator/quillane --list /D=$d /M=$mask" \
        "walk=$(quillane "$d" "$mask")")
    local l c w lw
    l=$(median_of list <<<"$r"); c=$(cpu_of list <<<"$r"); w=$(median_of walk <<<"$r")
    lw=$(ratio "$l" "$w")
    printf '| %s | %s | %s | %s | %s | %s (1.05) |\n' "$label" "$(ms "$l")" "$(ms "$c")" "$(ms "$w")" \
        "$lw" "$(verdict "$lw" 1.05)"
}

growth_rows() {
    local kind
    for kind in walk list; do
        local a b l="*.*"
        [ $kind = walk ] && l="no match"
        a=$(median_of "$kind-src100k" <"$work/times"); b=$(median_of "$kind-src1m" <"$work/times")
        [ -n "$a" ] && [ -n "$b" ] || continue
        local q
        q=$(ratio "$b" "$a")
        printf '| %s, source-like 100k to 1M | %s | %s (10.5) |\n' "$l" "$q" "$(verdict "$q" 10.5)"
    done
}

racy_row() {
    local root=$trees/racy r s t
    export DOS_KEYS=$work/once.keys
    r=$(hyperfine -N --style none --warmup 2 --runs "$runs" --export-csv "$work/last.csv" \
        -n settled --prepare "sh -c 'rm -f $root/NEW.TMP; touch -d @946684800 $root'" "$(quillane G '*.ZZQ')" \
        -n touched --prepare "sh -c 'rm -f $root/NEW.TMP; : > $root/NEW.TMP'" "$(quillane G '*.ZZQ')" \
        >/dev/null 2>&1 && awk -F, 'NR > 1 { print $1, $4 }' "$work/last.csv")
    rm -f "$root/NEW.TMP"
    touch -d @946684800 "$root"
    s=$(median_of settled <<<"$r"); t=$(median_of touched <<<"$r")
    local q
    q=$(ratio "$t" "$s")
    printf '| root touched vs settled (20k files, 50 dirs) | %s | %s | %s | %s (1.2) |\n' "$(ms "$t")" "$(ms "$s")" "$q" \
        "$(verdict "$q" 1.2)"
}

marker_row() {  # label target limit-cat
    local dir=$trees/targets/$2 r i c g ic ig
    r=$(cd "$dir" && DOS_KEYS=$work/installer.keys DOS_DRIVES="C=$dir" measure \
        "installer=$build/installer/installer" "cat=cat Q.EXE" "grep=grep -c -F -a '$marker' Q.EXE")
    i=$(median_of installer <<<"$r"); c=$(median_of cat <<<"$r"); g=$(median_of grep <<<"$r")
    ic=$(ratio "$i" "$c"); ig=$(ratio "$i" "$g")
    printf '| %s | %s | %s | %s | %s | %s | cat %s (%s), grep %s (0.7) |\n' "$1" "$(ms "$i")" "$(ms "$c")" \
        "$(ms "$g")" "$ic" "$ig" "$(verdict "$ic" "$3")" "$3" "$(verdict "$ig" 0.7)"
}

# Bytes a terminal gets when the results page turns from the 50th page to the 51st,
# against a full redraw: in a tree (pages that cross directories) and in the flat one.
page_turn_row() {  # label drive
    rm -f "$work/turn.screen"  # snapshots are appended
    DOS_KEYS=$work/turn.keys DOS_SCREEN=$work/turn.screen "$build/locator/quillane" /D=$2 '/M=*.*' \
        >/dev/null 2>&1 || true
    local full turn q
    read -r _ full _ turn < <("$build/bench/bench_pageturn" "$work/turn.screen")
    q=$(ratio "$turn" "$full")
    printf '| results page 50 to 51 vs a full redraw, %s (bytes) | %s | %s | %s | %s (0.1) |\n' "$1" "$turn" "$full" "$q" \
        "$(verdict "$q" 0.1)"
}

terminal_rows() {
    page_turn_row "flat directory" F
    page_turn_row "source-like 100k" C
    local idle pct
    idle=$("$build/bench/bench_terminal_idle" | sed -n 's/^idle.*(\([0-9.]*\) %).*/\1/p')
    pct=$(awk -v p="$idle" 'BEGIN { printf "%.3f", p / 100 }')
    printf '| idle CPU while polling the keyboard (percent) | %s | | | %s (1) |\n' "$idle" "$(verdict "$pct" 0.01)"
}

# Peak memory of the key scripts alone, on the empty drive: the `*.*` rows' script of a
# space at each pause, and one string of BENCH_KEYS_MB MB, its run held to BENCH_MEM_CAP_MB
# of address space so that it cannot take the machine's memory.
key_script_rows() {
    printf '| key script of the `*.*` rows alone (%s pauses) | %s | | | |\n' "$(wc -l <"$work/pages.keys")" \
        "$(mib "$(peak_kib env DOS_KEYS="$work/pages.keys" $(quillane H '*.*'))")"
    local shown
    if (ulimit -c 0; ulimit -v $((mem_cap_mb * 1024))
        DOS_KEYS=$work/string.keys /usr/bin/time -f %M -o "$work/string.peak" $(quillane H '*.*') >/dev/null 2>&1); then
        shown=$(mib "$(tail -1 "$work/string.peak")")
    else
        shown="over $mem_cap_mb (ended at the cap, at $(mib "$(tail -1 "$work/string.peak")") resident)"
    fi
    printf '| key script of one string of %s MB | %s | | | |\n' "$keys_mb" "$shown"
}

main() {
    install_peers
    build_programs
    make_inputs
    : >"$work/times"
    : >"$work/memory"
    export DOS_DRIVES=$drives
    [ "$big" = 1 ] && DOS_DRIVES="$DOS_DRIVES;E=$trees/src1m"
    [ -d /usr ] && DOS_DRIVES="$DOS_DRIVES;U=/usr"
    echo "bench/run.sh on $(nproc) cores, $(uname -r), $runs runs each, medians in ms (CPU: mean user + system)"
    echo
    echo '| walk, mask matching nothing | quillane | its CPU | bfs | fdfind -u -j1 | floor | q/bfs | q/fd | q/floor | targets |'
    echo '|---|---|---|---|---|---|---|---|---|---|'
    walk_row src100k "source-like 100k ($(cat "$trees/src100k.entries"))" C "$trees/src100k" 0.8 1.0
    [ "$big" = 1 ] && walk_row src1m "source-like 1M ($(cat "$trees/src1m.entries"))" E "$trees/src1m" 0.8 1.0
    walk_row nm300k "node_modules-like 300k ($(cat "$trees/nm300k.entries"))" N "$trees/nm300k" 0.8 1.0
    # A directory of /usr that cannot be read is the host's, not a failure of the run.
    [ -d /usr ] && HYPERFINE_MORE=-i walk_row usr "/usr ($(bench_floor_count /usr))" U /usr 0.9 -
    walk_row chain "one chain 60 deep, 200 files a level" K "$trees/chain" 1.2 -
    walk_row forest "200 chains 60 deep, 9 files a level" L "$trees/forest" 1.2 -
    walk_row flat "flat 100k" F "$trees/flat" 1.0 -
    echo
    echo "| listing every entry | quillane | its CPU | bfs -printf '%p %t\\n' | q/bfs | target |"
    echo '|---|---|---|---|---|---|'
    list_row src100k "source-like 100k" C "$trees/src100k"
    [ "$big" = 1 ] && list_row src1m "source-like 1M" E "$trees/src1m"
    list_row nm300k "node_modules-like 300k" N "$trees/nm300k"
    echo
    echo '| --list against the script-mode walk | --list | its CPU | script mode | list/script | target |'
    echo '|---|---|---|---|---|---|'
    list_mode_row "no match, source-like 100k" C '*.ZZQ'
    list_mode_row '`*.*`, source-like 100k' C '*.*'
    echo
    echo '| growth of quillane'"'"'s time | factor | target |'
    echo '|---|---|---|'
    growth_rows
    echo
    echo '| marker search, the marker at the end | installer | cat | grep -c -F -a | i/cat | i/grep | targets |'
    echo '|---|---|---|---|---|---|---|'
    marker_row "512 MiB" plain 1.5
    marker_row "256 MiB, filler of the marker's first 30 characters" repeat 2
    echo
    echo '| peak resident memory (MiB) | quillane | bfs | fdfind | floor |'
    echo '|---|---|---|---|---|'
    cat "$work/memory"
    key_script_rows
    echo
    echo '(target: quillane below 8 MiB on the 1M tree, a key script'"'"'s own size aside)'
    echo
    echo '| case | quillane | other | ratio | target |'
    echo '|---|---|---|---|---|'
    racy_row
    terminal_rows
}

main

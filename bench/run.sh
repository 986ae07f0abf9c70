#!/usr/bin/env bash
# The bench table: Quillane's walk and listing, the installer's marker search, a results
# page turn on a terminal and idle CPU, each measured side by side in one run against the
# tools a user would otherwise reach for (bfs, fd, GNU find, grep) and against the floor
# walk of bench/floor.cpp.  Times are medians of several warm runs (hyperfine).
#
#   bench/run.sh [BUILD_DIR]        (default: build-bench beside the sources)
#
# Settings: BENCH_RUNS (runs per command, default 10), BENCH_TREES (where the generated
# trees live, default BUILD_DIR/bench-trees; put it on a local disk), BENCH_JOBS (build
# jobs, default 8), BENCH_BIG=0 to leave out the 1.1M-entry tree.
set -euo pipefail
set -f  # masks such as *.ZZQ are the programs' own, never the shell's

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$src/build-bench}" && cd "${1:-$src/build-bench}" && pwd)
runs=${BENCH_RUNS:-10}
trees=${BENCH_TREES:-$build/bench-trees}
big=${BENCH_BIG:-1}
work=$build/bench-work

say() { printf '%s\n' "$*" >&2; }

# --- what the table needs on the machine ---
install_peers() {
    local need=""
    command -v bfs >/dev/null || need="$need bfs"
    command -v fdfind >/dev/null || need="$need fd-find"
    command -v hyperfine >/dev/null || need="$need hyperfine"
    [ -x /usr/bin/time ] || need="$need time"
    [ -z "$need" ] && return 0
    say "installing:$need"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -q >&2
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $need >&2
}

build_programs() {
    "$src/tools/setup.sh" --tests >&2
    cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUILLANE_BENCH=ON \
        >/dev/null
    cmake --build "$build" -j"${BENCH_JOBS:-8}" --target quillane installer mkqexe \
        bench_treegen bench_floor bench_pageturn bench_terminal_idle >&2
}

# A tree made once and kept while its options stay the same.
make_tree() {
    local name=$1
    shift
    local stamp="$trees/$name.options"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ] && [ -d "$trees/$name" ]; then return 0; fi
    rm -rf "$trees/$name" "$stamp"
    say "making the tree $name ($*)"
    local n
    n=$("$build/bench/bench_treegen" "$@" "$trees/$name")
    say "  $n entries"
    printf '%s' "$*" >"$stamp"
}

make_inputs() {
    mkdir -p "$trees" "$work" "$trees/empty"
    make_tree t11k --fanout 10 --depth 3 --files 9 --alias 30
    make_tree t111k --fanout 10 --depth 4 --files 9 --alias 30
    [ "$big" = 1 ] && make_tree t1m --fanout 10 --depth 5 --files 9 --alias 30
    make_tree flat --flat 100000
    make_tree racy --fanout 50 --depth 1 --files 20 --root-files 20000 --alias 30
    # The marker at the very end of a 256 MiB target.
    mkdir -p "$work/target"
    local size=$((256 * 1024 * 1024)) marker=31 area=634 trailer=64
    if [ ! -f "$work/target/Q.EXE" ] || [ "$(stat -c %s "$work/target/Q.EXE")" != "$size" ]; then
        say "making the 256 MiB target"
        "$build/tools/mkqexe" --at $((size - marker - area - trailer)) --trailer $trailer "$work/target/Q.EXE" >&2
    fi
    # Key scripts: a space at every pause, as many pauses as the largest listing has.
    printf '<until "Any Other Key"> " "\n' >"$work/once.keys"
    local pauses=$(( (big == 1 ? 1400000 : 140000) / 18 + 2 ))
    awk -v n=$pauses 'BEGIN { for (i = 0; i < n; i++) print "<until \"Any Other Key\"> \" \"" }' >"$work/pages.keys"
    # Two pictures in the middle of a listing: the 50th page and the 51st.
    awk 'BEGIN { for (i = 1; i < 50; i++) print "<until \"Any Other Key\"> \" \""
                 print "<until \"Any Other Key\"> <dump> \" \" <until \"Any Other Key\"> <dump> <Esc>" }' >"$work/turn.keys"
    printf '<until "Character left"> <Esc> <until "W to install"> "Q"\n' >"$work/installer.keys"
}

# --- measuring ---

# hyperfine over NAME=COMMAND pairs; prints "NAME MEDIAN" lines (seconds).
measure() {
    local csv=$work/last.csv args=()
    for pair in "$@"; do args+=(-n "${pair%%=*}" "${pair#*=}"); done
    if ! hyperfine -N --style none --warmup 2 --runs "$runs" --export-csv "$csv" "${args[@]}" >"$work/hyperfine.log" 2>&1; then
        tail -5 "$work/hyperfine.log" >&2
        exit 1
    fi
    awk -F, 'NR > 1 { print $1, $4 }' "$csv"
}

# Peak resident memory of a command, in KiB.
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

median_of() { awk -v k="$1" '$1 == k { print $2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
# "ok" when the ratio is at most the limit, else "MISSED".
verdict() { awk -v r="$1" -v l="$2" 'BEGIN { print (r != "-" && r <= l) ? "ok" : "MISSED" }'; }

export DOS_CONSOLE=script DOS_SCREEN=/dev/null DOS_LPT1=
drives="C=$trees/t11k;D=$trees/t111k;F=$trees/flat;G=$trees/racy"

quillane() { printf '%s' "$build/locator/quillane /D=$1 /M=$2"; }

walk_row() {  # label drive dir
    local label=$1 d=$2 dir=$3 r
    export DOS_KEYS=$work/once.keys
    r=$(measure "quillane=$(quillane "$d" '*.ZZQ')" "bfs=bfs $dir -name *.zzq" \
        "fd=fdfind -u -j1 -g *.zzq $dir" "find=find $dir -name *.zzq" "floor=$build/bench/bench_floor $dir")
    local q b f g fl
    q=$(median_of quillane <<<"$r"); b=$(median_of bfs <<<"$r"); f=$(median_of fd <<<"$r")
    g=$(median_of find <<<"$r"); fl=$(median_of floor <<<"$r")
    local limit=1.3
    [ "$label" = "flat 100k" ] && limit=1.5
    local qb qf qg ql
    qb=$(ratio "$q" "$b"); qf=$(ratio "$q" "$f"); qg=$(ratio "$q" "$g"); ql=$(ratio "$q" "$fl")
    local v="bfs $(verdict "$qb" 0.95), fd $(verdict "$qf" 0.95), floor $(verdict "$ql" $limit)"
    printf '| walk %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$label" "$(ms "$q")" "$(ms "$b")" \
        "$(ms "$f")" "$(ms "$g")" "$(ms "$fl")" "$qb" "$qf" "$qg" "$ql" "$v"
    printf 'walk-%s %s\n' "$label" "$q" >>"$work/times"
    printf '| walk %s | %s | %s | %s | %s | %s |\n' "$label" \
        "$(mib "$(peak_kib $(quillane "$d" '*.ZZQ'))")" "$(mib "$(peak_kib bfs "$dir" -name '*.zzq')")" \
        "$(mib "$(peak_kib fdfind -u -j1 -g '*.zzq' "$dir")")" "$(mib "$(peak_kib find "$dir" -name '*.zzq')")" \
        "$(mib "$(peak_kib "$build/bench/bench_floor" "$dir")")" >>"$work/memory"
}

list_row() {  # label drive dir
    local label=$1 d=$2 dir=$3 r
    export DOS_KEYS=$work/pages.keys
    r=$(measure "quillane=$(quillane "$d" '*.*')" "find=find $dir -printf '%p %t\n'" "bfs=bfs $dir -printf '%p %t\n'")
    local q g b qg qb
    q=$(median_of quillane <<<"$r"); g=$(median_of find <<<"$r"); b=$(median_of bfs <<<"$r")
    qg=$(ratio "$q" "$g"); qb=$(ratio "$q" "$b")
    printf '| `*.*` %s | %s | %s | %s | %s | %s | find %s, bfs %s |\n' "$label" "$(ms "$q")" "$(ms "$g")" "$(ms "$b")" \
        "$qg" "$qb" "$(verdict "$qg" 0.95)" "$(verdict "$qb" 1.2)"
    printf 'list-%s %s\n' "$label" "$q" >>"$work/times"
    printf '| `*.*` %s | %s | | | %s | |\n' "$label" "$(mib "$(peak_kib $(quillane "$d" '*.*'))")" \
        "$(mib "$(peak_kib find "$dir" -printf '%p %t\n')")" >>"$work/memory"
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
    printf '| root touched vs settled (20k files, 50 dirs) | %s | %s | %s | %s |\n' "$(ms "$t")" "$(ms "$s")" "$q" \
        "$(verdict "$q" 1.2) (1.2)"
}

marker_row() {
    local r i g q
    r=$(cd "$work/target" && DOS_KEYS=$work/installer.keys DOS_DRIVES="C=$work/target" measure \
        "installer=$build/installer/installer" "grep=grep -c -F -a 'DEREDO ZEVURU INSTALLATION AREA' Q.EXE")
    i=$(median_of installer <<<"$r"); g=$(median_of grep <<<"$r")
    q=$(ratio "$i" "$g")
    printf '| marker search, 256 MiB, marker at the end | %s | %s | %s | %s (0.9) |\n' "$(ms "$i")" "$(ms "$g")" "$q" \
        "$(verdict "$q" 0.9)"
}

growth_rows() {
    local kind
    for kind in walk list; do
        local a b l="*.*"
        [ $kind = walk ] && l="no match"
        a=$(median_of "$kind-111k" <"$work/times"); b=$(median_of "$kind-1.1M" <"$work/times")
        [ -n "$a" ] && [ -n "$b" ] || continue
        local q
        q=$(ratio "$b" "$a")
        printf '| %s, 111k to 1.1M | %s | %s (10.5) |\n' "$l" "$q" "$(verdict "$q" 10.5)"
    done
}

# Bytes a terminal gets when the results page turns from the 50th page to the 51st,
# against a full redraw: in the tree (pages that cross directories) and in the flat one.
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
    page_turn_row "111k tree" D
    local idle pct
    idle=$("$build/bench/bench_terminal_idle" | sed -n 's/^idle.*(\([0-9.]*\) %).*/\1/p')
    pct=$(awk -v p="$idle" 'BEGIN { printf "%.3f", p / 100 }')
    printf '| idle CPU while polling the keyboard (percent) | %s | | | %s (1) |\n' "$idle" "$(verdict "$pct" 0.01)"
}

main() {
    install_peers
    build_programs
    make_inputs
    : >"$work/times"
    : >"$work/memory"
    export DOS_DRIVES=$drives
    [ "$big" = 1 ] && DOS_DRIVES="$drives;E=$trees/t1m"
    echo "bench/run.sh on $(nproc) cores, $(uname -r), $runs runs each, medians in ms"
    echo
    echo '| walk, mask matching nothing | quillane | bfs | fdfind -u -j1 | find | floor | q/bfs | q/fd | q/find | q/floor | targets (0.95, 0.95, floor 1.3; flat 1.5) |'
    echo '|---|---|---|---|---|---|---|---|---|---|---|'
    walk_row 11k C "$trees/t11k"
    walk_row 111k D "$trees/t111k"
    [ "$big" = 1 ] && walk_row 1.1M E "$trees/t1m"
    walk_row "flat 100k" F "$trees/flat"
    echo
    echo "| listing every entry | quillane | find -printf '%p %t\\n' | bfs -printf | q/find | q/bfs | targets (0.95, 1.2) |"
    echo '|---|---|---|---|---|---|---|'
    list_row 111k D "$trees/t111k"
    [ "$big" = 1 ] && list_row 1.1M E "$trees/t1m"
    echo
    echo '| growth of quillane'"'"'s time | factor | target |'
    echo '|---|---|---|'
    growth_rows
    echo
    echo '| peak resident memory (MiB) | quillane | bfs | fdfind | find | floor |'
    echo '|---|---|---|---|---|---|'
    cat "$work/memory"
    printf '| key script of the `*.*` rows alone (an empty drive) | %s | | | | |\n' \
        "$(mib "$(peak_kib env DOS_KEYS="$work/pages.keys" DOS_DRIVES="H=$trees/empty" $(quillane H '*.*'))")"
    echo
    echo '(targets: quillane below 8 MiB on the 1.1M tree, below 16 MiB on the flat directory, a key script'"'"'s own size aside)'
    echo
    echo '| case | quillane / installer | other | ratio | target |'
    echo '|---|---|---|---|---|'
    racy_row
    marker_row
    terminal_rows
}

main

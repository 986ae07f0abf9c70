#!/usr/bin/env bash
# The bench table: Quillane's walk and listing, its first and last result, the installer's
# marker search, a results page turn on a terminal, idle CPU and peak memory, each measured
# side by side in one run against the tools a user would otherwise reach for (bfs, fd, cat,
# grep) and against the floor walk of bench/floor.cpp.  Times are medians of several warm
# runs (hyperfine), CPU beside them; a row that misses its target says MISSED.
#
#   bench/run.sh [BUILD_DIR]        (default: build-bench beside the sources)
#
# Settings: BENCH_RUNS (runs per command, default 10), BENCH_TREES (where the generated
# trees and installer targets are kept between runs, default BUILD_DIR/bench-trees; put it
# on a local disk), BENCH_JOBS (build jobs, default 8), BENCH_BIG=0 to leave out the trees
# of a million entries, BENCH_KEYS_MB (the one-string key script's size, default 100) and
# BENCH_MEM_CAP_MB (the address space that script's run may take, default 2048), BENCH_ROWS
# (a comma-separated choice of rows: a group such as walk, list, listmode, first, marker,
# memory, case, or one row such as walk-nm300k, list-src100k, first-last; default all) and
# BENCH_EXTRA (where the bench keeps the small trees of its own, default BUILD_DIR/bench-extra).
set -euo pipefail
set -f  # masks such as *.ZZQ are the programs' own, never the shell's

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$src/build-bench}" && cd "${1:-$src/build-bench}" && pwd)
runs=${BENCH_RUNS:-10}
trees=${BENCH_TREES:-$build/bench-trees}
big=${BENCH_BIG:-1}
keys_mb=${BENCH_KEYS_MB:-100}
mem_cap_mb=${BENCH_MEM_CAP_MB:-2048}
rows=${BENCH_ROWS:-all}
extra=${BENCH_EXTRA:-$build/bench-extra}
work=$build/bench-work
failed=0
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

# The last result: a drive walked after the node_modules-like tree, holding one file at the
# end of a chain deeper than that tree goes, so that it is the last entry of Quillane's walk
# (drive after drive, depth first) and of bfs's (level after level).  Settled like the
# generated trees.
last_depth=30
last_name=LASTONE.TXT
first_name=GITIGN~1  # the DOS name of the node_modules-like tree's .gitignore
make_last_tree() {
    local dir=$extra/last i
    for ((i = 1; i <= last_depth; i++)); do dir=$dir/L$i; done
    [ -f "$dir/$last_name" ] && return 0
    rm -rf "$extra/last"
    mkdir -p "$dir"
    : >"$dir/$last_name"
    find "$extra/last" -depth -exec touch -h -d @946684800 {} +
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
    # The same pauses, each awaited by the word only a full page's pause shows: at the
    # completed pause the script cannot go on, and the final picture is that pause's page,
    # with the count of files located.
    sed 's/Any Other Key/Continue/' "$work/pages.keys" >"$work/count.keys"
    # The first result and the last: Esc as soon as the name is on the screen (taken between
    # directories, or at the completed pause).
    printf '<until "%s"> <Esc>\n' "$first_name" >"$work/first.keys"
    printf '<until "%s"> <Esc>\n' "$last_name" >"$work/last.keys"
    make_last_tree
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
# "NAME ok (LIMIT)" or "NAME MISSED (LIMIT)" for each NAME RATIO LIMIT triple whose limit is
# not "-", joined by commas.
targets() {
    local out=""
    while [ $# -ge 3 ]; do
        [ "$3" != - ] && out="${out:+$out, }$1 $(verdict "$2" "$3") ($3)"
        shift 3
    done
    printf '%s' "$out"
}
# CPU is held to this many times bfs's: reading on other cores is fine, spinning is not.
cpu_limit=3

# Whether BENCH_ROWS asks for a row: by its group, by its own key, or "all".
wants() {  # group key
    case ",$rows," in *,all,* | *",$1,"* | *",$2,"*) return 0 ;; esac
    return 1
}
# Whether BENCH_ROWS asks for any row of a group (its table is printed then).
wants_group() { case ",$rows," in *,all,* | *",$1,"* | *",$1-"*) return 0 ;; esac; return 1; }

export DOS_CONSOLE=script DOS_SCREEN=/dev/null DOS_LPT1=
drives="C=$trees/src100k;F=$trees/flat;G=$trees/racy;H=$trees/empty;K=$trees/chain;L=$trees/forest;N=$trees/nm300k"
drives="$drives;Y=$extra/last"

quillane() { printf '%s' "$build/locator/quillane /D=$1 /M=$2"; }
bench_floor_count() { "$build/bench/bench_floor" -v "$1"; }

# A memory row's verdict: peak KiB against a limit in MiB ("-": none, an empty cell).
memory_target() { [ "$2" = - ] || printf '%s (%s)' "$(verdict "$1" $(($2 * 1024)))" "$2"; }

# A walk with a mask that matches nothing: Quillane against bfs, fd on one thread and the
# floor, with the limits of quillane/bfs, quillane/fd and quillane/floor ("-": none), its
# CPU against bfs's, and a limit of its peak memory in MiB.
walk_row() {  # key label drive dir limit-bfs limit-fd limit-floor limit-memory
    local key=$1 label=$2 d=$3 dir=$4 lb=$5 lf=$6 ll=$7 lm=$8 r
    wants walk "walk-$key" || return 0
    export DOS_KEYS=$work/once.keys
    r=$(measure "quillane=$(quillane "$d" '*.ZZQ')" "bfs=bfs $dir -name *.zzq" \
        "fd=fdfind -u -j1 -g *.zzq $dir" "floor=$build/bench/bench_floor $dir")
    local q c b bc f fl qb qf ql cb
    q=$(median_of quillane <<<"$r"); c=$(cpu_of quillane <<<"$r")
    b=$(median_of bfs <<<"$r"); bc=$(cpu_of bfs <<<"$r")
    f=$(median_of fd <<<"$r"); fl=$(median_of floor <<<"$r")
    qb=$(ratio "$q" "$b"); qf=$(ratio "$q" "$f"); ql=$(ratio "$q" "$fl"); cb=$(ratio "$c" "$bc")
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$label" "$(ms "$q")" \
        "$(ms "$c")" "$(ms "$b")" "$(ms "$bc")" "$(ms "$f")" "$(ms "$fl")" "$qb" "$qf" "$ql" "$cb" \
        "$(targets bfs "$qb" "$lb" fd "$qf" "$lf" floor "$ql" "$ll" CPU "$cb" $cpu_limit)"
    printf 'walk-%s %s\n' "$key" "$q" >>"$work/times"
    local peak
    peak=$(peak_kib "$build/locator/quillane" "/D=$d" '/M=*.ZZQ')
    printf '| walk %s | %s | %s | %s | %s | %s |\n' "$label" "$(mib "$peak")" \
        "$(mib "$(peak_kib bfs "$dir" -name '*.zzq')")" "$(mib "$(peak_kib fdfind -u -j1 -g '*.zzq' "$dir")")" \
        "$(mib "$(peak_kib "$build/bench/bench_floor" "$dir")")" "$(memory_target "$peak" "$lm")" >>"$work/memory"
}

# What a `*.*` listing of a tree must count: every entry of each directory the walk enters
# (a name with an extension, hidden ones among them, is never entered, nor is a link), and
# the "." and ".." each directory below the root brings.
tree_count() {
    bfs "$1" -mindepth 1 \( -type d -name '*.*' -prune -printf 'x\n' \) -o -printf '%y\n' |
        awk '{ n++ } $1 == "d" { d++ } END { print n + 2 * d }'
}

# The count of files located that Quillane's final page shows after listing `*.*` on a
# drive, or "none" when the run did not end at the completed pause.
located_count() {
    local screen=$work/count.screen rc=0
    rm -f "$screen"
    DOS_KEYS=$work/count.keys DOS_SCREEN=$screen "$build/locator/quillane" "/D=$1" '/M=*.*' \
        >/dev/null 2>&1 || rc=$?
    local shown=""
    [ -f "$screen" ] && shown=$(awk '/^=== screen exit 125$/ { on = 1 } on && /Locate Completed/ {
                     sub(/.*Files Located:/, ""); sub(/[^0-9].*/, ""); print; exit }' "$screen")
    if [ "$rc" = 125 ] && [ -n "$shown" ]; then printf '%s' "$shown"; else printf 'none'; fi
}

# Listing every entry through every page pause, against bfs printing each path and time,
# and the count the final page shows against the tree's.
list_row() {  # key label drive dir limit-memory
    local key=$1 label=$2 d=$3 dir=$4 lm=$5 r
    wants list "list-$key" || return 0
    local shown want count
    shown=$(located_count "$d"); want=$(tree_count "$dir")
    count="count ok ($shown)"
    if [ "$shown" != "$want" ]; then
        count="count MISSED (the screen shows $shown, the tree has $want)"
        say "list $label: the final page shows $shown files located, the tree has $want"
        failed=1
    fi
    export DOS_KEYS=$work/pages.keys
    r=$(measure "quillane=$(quillane "$d" '*.*')" "bfs=bfs $dir -printf '%p %t\n'")
    local q c b bc qb cb
    q=$(median_of quillane <<<"$r"); c=$(cpu_of quillane <<<"$r")
    b=$(median_of bfs <<<"$r"); bc=$(cpu_of bfs <<<"$r")
    qb=$(ratio "$q" "$b"); cb=$(ratio "$c" "$bc")
    printf '| `*.*` %s | %s | %s | %s | %s | %s | %s | %s, %s |\n' "$label" "$(ms "$q")" "$(ms "$c")" \
        "$(ms "$b")" "$(ms "$bc")" "$qb" "$cb" "$(targets bfs "$qb" 1.0 CPU "$cb" $cpu_limit)" "$count"
    printf 'list-%s %s\n' "$key" "$q" >>"$work/times"
    local peak shown_peak
    peak=$(peak_kib "$build/locator/quillane" "/D=$d" '/M=*.*')
    shown_peak=$(mib "$peak")
    if [ "$lm" != - ]; then  # the key script's own share aside
        peak=$((peak - $(script_share_kib)))
        shown_peak="$shown_peak ($(mib "$peak") without the key script)"
    fi
    printf '| `*.*` %s | %s | %s | | | %s |\n' "$label" "$shown_peak" \
        "$(mib "$(peak_kib bfs "$dir" -printf '%p %t\n')")" "$(memory_target "$peak" "$lm")" >>"$work/memory"
}

# What the `*.*` rows' key script alone adds to the peak: on the empty drive, against the
# script of one key.
script_share_kib() {
    local all one
    all=$(DOS_KEYS=$work/pages.keys peak_kib "$build/locator/quillane" /D=H '/M=*.*')
    one=$(DOS_KEYS=$work/once.keys peak_kib "$build/locator/quillane" /D=H '/M=*.*')
    printf '%s' $((all > one ? all - one : 0))
}

# The first result and the last on the node_modules-like tree: from the start of the process
# to Esc as soon as the match is on the screen, beside bfs stopping at its first match of
# the same name.  Each name occurs once (checked), the first as the first entry of the
# tree's root, the last on a drive of its own walked after the tree.
first_row() {  # key label drives mask host-name bfs-roots limit-ms limit-bfs limit-cpu
    local key=$1 label=$2 d=$3 mask=$4 name=$5 roots=$6 lt=$7 lb=$8 lc=$9 r
    wants first "first-$key" || return 0
    local found
    found=$("$build/locator/quillane" --list "/D=$d" "/M=$mask" | wc -l)
    # shellcheck disable=SC2086 # the roots are words
    if [ "$found" != 1 ] || [ "$(bfs $roots -name "$name" | wc -l)" != 1 ]; then
        say "first result $label: $mask is not the one match of the walk ($found found)"
        exit 1
    fi
    export DOS_KEYS=$work/$key.keys
    r=$(measure "quillane=$(quillane "$d" "$mask")" "bfs=bfs $roots -name $name -quit")
    local q c b bc qb cb
    q=$(median_of quillane <<<"$r"); c=$(cpu_of quillane <<<"$r")
    b=$(median_of bfs <<<"$r"); bc=$(cpu_of bfs <<<"$r")
    qb=$(ratio "$q" "$b"); cb=$(ratio "$c" "$bc")
    printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$label" "$(ms "$q")" "$(ms "$c")" "$(ms "$b")" \
        "$(ms "$bc")" "$qb" "$cb" "$(targets ms "$(ms "$q")" "$lt" bfs "$qb" "$lb" CPU "$cb" "$lc")"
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
    printf '| key script of the `*.*` rows alone (%s pauses) | %s | | | | |\n' "$(wc -l <"$work/pages.keys")" \
        "$(mib "$(peak_kib env DOS_KEYS="$work/pages.keys" "$build/locator/quillane" /D=H '/M=*.*')")"
    local shown
    if (ulimit -c 0; ulimit -v $((mem_cap_mb * 1024))
        DOS_KEYS=$work/string.keys /usr/bin/time -f %M -o "$work/string.peak" "$build/locator/quillane" /D=H '/M=*.*' >/dev/null 2>&1); then
        shown=$(mib "$(tail -1 "$work/string.peak")")
    else
        shown="over $mem_cap_mb (ended at the cap, at $(mib "$(tail -1 "$work/string.peak")") resident)"
    fi
    printf '| key script of one string of %s MB | %s | | | | |\n' "$keys_mb" "$shown"
}

# The trees, as the table names them, with the options they were made with.
tree_lines() {
    local t
    for t in src100k src1m nm300k chain forest flat racy; do
        [ -f "$trees/$t.options" ] || continue
        [ "$t" = src1m ] && [ "$big" != 1 ] && continue
        printf -- '- %s: %s entries (bench_treegen %s)\n' "$t" "$(cat "$trees/$t.entries")" "$(cat "$trees/$t.options")"
    done
    printf -- '- last: one file %s directories down, a drive of its own after nm300k\n' "$last_depth"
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
    echo "Trees, warm in the host's cache, kept in $trees:"
    tree_lines
    if wants_group walk; then
        echo
        echo '| walk, mask matching nothing | quillane | its CPU | bfs | bfs CPU | fdfind -u -j1 | floor | q/bfs | q/fd | q/floor | CPU q/bfs | targets |'
        echo '|---|---|---|---|---|---|---|---|---|---|---|---|'
        walk_row src100k "source-like 100k ($(cat "$trees/src100k.entries"))" C "$trees/src100k" 0.8 0.8 1.0 -
        [ "$big" = 1 ] && walk_row src1m "source-like 1M ($(cat "$trees/src1m.entries"))" E "$trees/src1m" 0.8 0.8 1.0 8
        walk_row nm300k "node_modules-like 300k ($(cat "$trees/nm300k.entries"))" N "$trees/nm300k" 0.8 0.8 1.0 -
        # A directory of /usr that cannot be read is the host's, not a failure of the run.
        [ -d /usr ] && HYPERFINE_MORE=-i walk_row usr "/usr ($(bench_floor_count /usr))" U /usr 0.9 - - -
        walk_row chain "one chain 60 deep, 200 files a level" K "$trees/chain" 1.2 - - -
        walk_row forest "200 chains 60 deep, 9 files a level" L "$trees/forest" 1.2 - - -
        walk_row flat "flat 100k" F "$trees/flat" 1.0 - - -
    fi
    if wants_group list; then
        echo
        echo "| listing every entry | quillane | its CPU | bfs -printf '%p %t\\n' | bfs CPU | q/bfs | CPU q/bfs | targets, files located |"
        echo '|---|---|---|---|---|---|---|---|'
        list_row src100k "source-like 100k" C "$trees/src100k" -
        [ "$big" = 1 ] && list_row src1m "source-like 1M" E "$trees/src1m" 8
        list_row nm300k "node_modules-like 300k" N "$trees/nm300k" -
    fi
    if wants_group first; then
        echo
        echo '| first result, node_modules-like 300k (start to Esc once it is shown) | quillane | its CPU | bfs -quit | bfs CPU | q/bfs | CPU q/bfs | targets |'
        echo '|---|---|---|---|---|---|---|---|'
        first_row first "the first entry of the walk (.gitignore at the root)" N "$first_name" .gitignore \
            "$trees/nm300k" 30 - -
        first_row last "the last entry of the walk ($last_depth levels down, on a drive after it)" NY \
            "$last_name" "$last_name" "$trees/nm300k $extra/last" - 0.8 $cpu_limit
    fi
    if wants_group listmode; then
        echo
        echo '| --list against the script-mode walk | --list | its CPU | script mode | list/script | target |'
        echo '|---|---|---|---|---|---|'
        wants listmode listmode-nomatch && list_mode_row "no match, source-like 100k" C '*.ZZQ'
        wants listmode listmode-all && list_mode_row '`*.*`, source-like 100k' C '*.*'
    fi
    local growth
    growth=$(growth_rows)
    if [ -n "$growth" ]; then
        echo
        echo '| growth of quillane'"'"'s time | factor | target |'
        echo '|---|---|---|'
        printf '%s\n' "$growth"
    fi
    if wants_group marker; then
        echo
        echo '| marker search, the marker at the end | installer | cat | grep -c -F -a | i/cat | i/grep | targets |'
        echo '|---|---|---|---|---|---|---|'
        wants marker marker-plain && marker_row "512 MiB" plain 1.5
        wants marker marker-repeat && marker_row "256 MiB, filler of the marker's first 30 characters" repeat 2
    fi
    if [ -s "$work/memory" ] || wants_group memory; then
        echo
        echo '| peak resident memory (MiB) | quillane | bfs | fdfind | floor | target (MiB) |'
        echo '|---|---|---|---|---|---|'
        cat "$work/memory"
        wants memory memory-keys && key_script_rows
        echo
        echo '(target on the 1M tree: below 16 MiB, held here to 8 MiB while it holds; a key script'"'"'s own size aside)'
    fi
    if wants_group case; then
        echo
        echo '| case | quillane | other | ratio | target |'
        echo '|---|---|---|---|---|'
        wants case case-racy && racy_row
        wants case case-terminal && terminal_rows
    fi
    if [ "$failed" = 1 ]; then
        say "a listing did not count every entry of its tree (rows marked count MISSED)"
        exit 1
    fi
}

main

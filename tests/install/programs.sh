# Runs the installed programs from BIN (sourced by the install and package tests):
# --version and --help of both, a search in script mode, the installer on a target that
# mkqexe makes, and the manual pages of MAN, their names ending in SUFFIX (.gz when
# compressed), rendered by mandoc.
# usage: check_programs BIN MAN WORK [SUFFIX]
check_programs() {
    bin=$1 man=$2 work=$3 suffix=${4:-}
    for prog in quillane qinstall mkqexe; do
        [ -x "$bin/$prog" ] || fail "$bin/$prog is not installed"
    done
    [ ! -e "$bin/installer" ] || fail "the installer is installed as installer, not only qinstall"

    "$bin/quillane" --version > "$work/version" || fail "quillane --version failed"
    grep -q '^quillane 2\.00 ' "$work/version" || fail "quillane --version: $(cat "$work/version")"
    "$bin/qinstall" --version > "$work/version" || fail "qinstall --version failed"
    grep -q '^qinstall 2\.00 ' "$work/version" || fail "qinstall --version: $(cat "$work/version")"
    "$bin/qinstall" --help > "$work/help" || fail "qinstall --help failed"
    grep -q 'man qinstall' "$work/help" || fail "qinstall --help does not name its manual"
    # An error line names the program as installed.
    DOS_VIDEO=9 "$bin/qinstall" 2> "$work/err" && fail "qinstall took DOS_VIDEO=9"
    grep -q '^qinstall: DOS_VIDEO: unknown mode "9"' "$work/err" || fail "qinstall's error line: $(cat "$work/err")"

    # A search in script mode on a tree of two files, one of which matches.
    mkdir -p "$work/tree/sub"
    echo x > "$work/tree/sub/NOTE.TXT"
    echo x > "$work/tree/other.dat"
    printf '<until "Locate Completed"> <dump> <Enter>' > "$work/keys"
    (cd "$work" && env DOS_CONSOLE=script DOS_KEYS="$work/keys" DOS_SCREEN="$work/screen" \
        DOS_DRIVES="C=$work/tree" "$bin/quillane" /D=C /M=*.TXT) \
        || fail "quillane in script mode ended with $?"
    grep -q 'NOTE' "$work/screen" || fail "quillane did not find NOTE.TXT"
    grep -q 'OTHER' "$work/screen" && fail "quillane found OTHER.DAT"
    grep -q 'Thanks for using Quillane' "$work/screen" || fail "quillane did not end in order"

    # The installer on an empty-keyed target, looked for in the current directory.
    mkdir -p "$work/target"
    "$bin/mkqexe" "$work/target/Q.EXE" || fail "mkqexe failed"
    printf '<dump> <Esc> "Q"' > "$work/keys"
    (cd "$work/target" && env DOS_CONSOLE=script DOS_KEYS="$work/keys" \
        DOS_SCREEN="$work/iscreen" DOS_DRIVES="C=$work/target" "$bin/qinstall") \
        || fail "qinstall in script mode ended with $?"
    grep -q 'Installing: Q.EXE' "$work/iscreen" || fail "qinstall did not show its list"

    for page in man1/quillane.1 man1/qinstall.1 man1/mkqexe.1 man7/doslayer.7; do
        page=$page$suffix
        [ -f "$man/$page" ] || fail "no manual page $man/$page"
        mandoc -Tascii "$man/$page" > "$work/page" 2>&1 || fail "mandoc cannot read $page"
        [ -s "$work/page" ] || fail "$page renders as nothing"
    done
}

# Every file that README points to by a relative link (the pictures, the licence) lies
# where the link says, beside it; WORK holds the list.
# usage: check_links README WORK
check_links() {
    readme=$1 work=$2
    grep -oE 'src="[^"]+"|\]\([^)]+\)' "$readme" | sed -E 's/^src="(.*)"$/\1/; s/^\]\((.*)\)$/\1/' \
        | grep -Ev '^[a-z]+:|^#' > "$work/links" || fail "$readme links to no file of its own"
    while read -r link; do
        [ -f "$(dirname "$readme")/$link" ] || fail "$readme links to $link, which is not installed"
    done < "$work/links"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

#!/bin/sh
# The README's pictures can still be made: tools/pictures.sh runs its key scripts to their
# end on the built programs, and each picture shows the screen it is named for.
# usage: pictures_test.sh SOURCE_DIR BUILD_DIR OUT_DIR
set -u
out=$3
rm -rf "$out"
if ! sh "$1/tools/pictures.sh" --no-build "$2" "$out"; then
    echo "tools/pictures.sh failed"
    exit 1
fi
failed=0
# A text the picture must hold, as snapsvg writes it, and what that shows.
expect() {  # NAME TEXT WHAT
    if ! grep -qF -- "$2" "$out/$1.svg" 2>/dev/null; then
        echo "$1.svg does not show $3 (no $2)"
        failed=1
    fi
}
expect quillane-setup 'Drives to be Searched' "the setup box"
expect quillane-setup '>*.TXT,*.BAK</text>' "the typed masks"
expect quillane-results '>Locate Completed</text></g>' "the blinking end of the search"
expect quillane-results 'LONGLE~1.TXT  C:\LETTERS' "a long name's alias in its directory"
expect installer-editor '>Literal</text>' "the literal mode indicator"
expect installer-editor '>&lt;Esc&gt;w</text>' "the recorded Esc"
expect installer-list 'R-restore defaults  ESC-exit</text>' "the list's help line"
expect installer-list '>&lt;Esc&gt;w</text>' "the edited key"
exit $failed

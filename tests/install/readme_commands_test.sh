#!/bin/sh
# The README's two set-up commands are what users and CI run: the test command's steps
# stand, one a line, in .ci/run (where `set -e` stops at each), and the first command
# configures the build a user should run: optimised, without the layer's internal checks.
# usage: readme_commands_test.sh SOURCE_DIR WORK_DIR
set -eu
src=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# The first indented line of the README that starts with the set-up script and the option.
command_of() {
    grep -E "^    tools/setup\.sh $1&& " "$src/README.md" | head -n 1 | sed 's/^    //'
}
first=$(command_of "")
tests=$(command_of "--tests ")
[ -n "$first" ] || fail "the README has no first command (tools/setup.sh && ...)"
[ -n "$tests" ] || fail "the README has no test command (tools/setup.sh --tests && ...)"

# Each step of the test command, as a whole line of .ci/run.
printf '%s\n' "$tests" | sed 's/ && /\n/g' | while IFS= read -r step; do
    grep -Fxq -- "$step" "$src/.ci/run" || fail ".ci/run lacks the README's step: $step"
done

# The first command's configure step, run on its own into WORK_DIR: what it builds.  A
# preset is configured as named, only its build folder moved.
configure=$(printf '%s\n' "$first" | sed 's/ && /\n/g' | grep -E '^cmake (--preset |-S \. -B )' | head -n 1)
[ -n "$configure" ] || fail "the first command configures nothing: $first"
rm -rf "$work"
# shellcheck disable=SC2086 # the README's options, split as the shell splits them
case $configure in
    "cmake --preset "*) set -- ${configure#cmake } ;;
    *) set -- -S "$src" $(printf '%s\n' "$configure" | sed -E 's/^cmake -S \. -B [^ ]+//') ;;
esac
(cd "$src" && cmake "$@" -B "$work") > "$work.log" 2>&1 \
    || { cat "$work.log"; fail "the first command's configure fails: $configure"; }
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$work/CMakeCache.txt")
[ "$type" = Release ] || fail "the first command builds type '$type', not Release"
grep -q QUILLANE_CHECKS "$work/compile_commands.json" \
    && fail "the first command builds the layer's internal checks in"
rm -rf "$work" "$work.log"
echo "the README's test command is .ci/run's; its first command builds Release, unchecked"

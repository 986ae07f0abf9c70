#!/bin/sh
# The README as plain cmark renders it, which leaves raw HTML out as most renderers and
# packaged readers do: nothing is left out, every picture of docs/pictures is shown as an
# image with its words for those who cannot see it, and one picture comes before the first
# section, on the README's first screen.
# usage: readme_test.sh CMARK README
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
if ! [ -x "$1" ]; then
    echo "cmark is not installed (tools/setup.sh --tests installs it)"
    exit 1
fi
readme=$2
html=$("$1" "$readme") || fail "cmark cannot read $readme"
if printf '%s\n' "$html" | grep -q 'raw HTML omitted'; then
    fail "a plain reader leaves out the README's raw HTML: $(printf '%s\n' "$html" | grep -c 'raw HTML omitted') places"
fi
shown=0
for picture in "$(dirname "$readme")"/docs/pictures/*.svg; do
    link=docs/pictures/$(basename "$picture")
    printf '%s\n' "$html" | grep -q "<img src=\"$link\" alt=\"[^\"]" ||
        fail "$link is not shown as an image with alt text"
    shown=$((shown + 1))
done
[ "$shown" -gt 0 ] || fail "no picture in docs/pictures"
first_image=$(printf '%s\n' "$html" | grep -n '<img ' | head -1 | cut -d: -f1)
first_section=$(printf '%s\n' "$html" | grep -n '<h2>' | head -1 | cut -d: -f1)
[ -n "$first_image" ] && [ "$first_image" -lt "${first_section:-0}" ] ||
    fail "no picture before the first section"
echo "$shown pictures shown, no raw HTML left out"

#!/usr/bin/env bash
# The README's lumo make example, run as typed from a project folder whose build/ is this build.
# Usage: readme_example_test.sh README BUILD_FOLDER
set -euo pipefail
readme=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"
example=$(grep -m1 '^    build/bin/lumo make ' "$readme" | sed 's/^    //')
[ -n "$example" ] || { echo "no make example in $readme" >&2; exit 1; }
output=$(cd "$work" && bash -c "$example")
[ "$output" = "Save the file succefully!" ] || { echo "the example printed: $output" >&2; exit 1; }
(cd "$work" && build/bin/lumo info card.w4a >/dev/null)
echo "README example: $example"

#!/usr/bin/env bash
# LumoCvtr's command line: help and version without a display, and a display that cannot be
# reached ends the program quietly with status 0 instead of an abort.
# Usage: lumocvtr_command_line_test.sh LUMOCVTR
set -euo pipefail
program=$1

help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help)
grep -q '^Usage: LumoCvtr \[FILE\.\.\.\]' <<<"$help"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version)
grep -q '^LumoCvtr [0-9]' <<<"$version"

for display in ":32767" ""; do
  set +e
  output=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$program" 2>&1)
  status=$?
  set -e
  [ "$status" -eq 0 ] || { echo "DISPLAY='$display': status $status" >&2; exit 1; }
  [ -z "$output" ] || { echo "DISPLAY='$display' printed: $output" >&2; exit 1; }
done
echo "LumoCvtr command line: help, version, no display"

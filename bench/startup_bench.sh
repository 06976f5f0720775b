#!/usr/bin/env bash
# LumoCvtr's start as a whole process, timed by hyperfine in one run: from exec to the main window
# shown and idle, against a bare Qt Widgets program of ours showing an empty QMainWindow the same
# way; and from exec to the first painted view of an opened template, against `lumo info` of the
# same file. Both programs quit on the first idle after that paint (LUMO_QUIT_WHEN_IDLE).
# Under the X display in DISPLAY, or an Xvfb of its own when there is none.
# Usage: bench/startup_bench.sh [BUILD_DIR]
# Prints each program's median in milliseconds, then "ratio startup_vs_bare_qt" and
# "ratio open_window_vs_info".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
app="$build/bin/LumoCvtr"
bare="$build/bin/bare_qt_window"
lumo="$build/bin/lumo"
for tool in hyperfine Xvfb convert; do
  command -v "$tool" >/dev/null || { echo "startup_bench: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
for program in "$app" "$bare" "$lumo"; do
  [ -x "$program" ] || { echo "startup_bench: build $(basename "$program") in $build first" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  # The first display number nobody holds.
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  # -noreset: the server does not start over each time its last client leaves, as a desktop's
  # does not.
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
fi
export LUMO_QUIT_WHEN_IDLE=1
# Settings and working files of the run stay in the scratch folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work"
mkdir -p "$XDG_CONFIG_HOME"
unset QT_QPA_PLATFORM

# A 4x6 template with a photo-like template picture, a mask, a watermark, gold and two frames.
cd "$work"
source "$root/bench/card_inputs.sh"
make_card_inputs
"$lumo" make card.w4a --printer 0 --paper 0 --template template.jpg --mask mask.png \
  --watermark watermark.png --gold gold.png --frame A:150,200,1050,800 \
  --frame B:300,1200,1300,2000 >/dev/null

hyperfine --style basic --warmup 3 --runs 20 --export-csv times.csv \
  -n lumocvtr "$app" -n bare_qt "$bare" \
  -n open_window "$app $work/card.w4a" -n info "$lumo info $work/card.w4a"

median() { awk -F, -v name="$1" '$1 == name { print $4 }' times.csv; }
for name in lumocvtr bare_qt open_window info; do
  awk -v name="$name" -v t="$(median "$name")" 'BEGIN { printf "median %s %.1f ms\n", name, t * 1000 }'
done
awk -v a="$(median lumocvtr)" -v b="$(median bare_qt)" -v o="$(median open_window)" \
  -v i="$(median info)" 'BEGIN {
    printf "ratio startup_vs_bare_qt %.3f\n", a / b
    printf "ratio open_window_vs_info %.3f\n", o / i
  }'

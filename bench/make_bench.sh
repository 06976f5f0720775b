#!/usr/bin/env bash
# `lumo make` of a 4x6 template as a whole process, against the plain libjpeg-turbo/libpng program
# doing the same work (make_floor) and an ImageMagick command line doing the same work, all timed
# by hyperfine in one run; peak memory from /usr/bin/time. Usage: bench/make_bench.sh [BUILD_DIR]
# Prints "ratio make_vs_floor", "ratio make_vs_imagemagick", "ratio make_vs_floor_1core" (both
# pinned to one core with taskset, as make_floor's work is single-threaded) and
# "ratio make_rss_vs_floor".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
lumo="$build/bin/lumo"
floor="$build/bin/make_floor"
for tool in hyperfine convert taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "make_bench: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
[ -x "$lumo" ] && [ -x "$floor" ] || { echo "make_bench: build lumo and make_floor in $build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

source "$root/bench/card_inputs.sh"
make_card_inputs

make_cmd="$lumo make out.w4a --printer 0 --paper 0 --template template.jpg --mask mask.png \
--watermark watermark.png --gold gold.png --frame A:150,200,1050,800 --frame B:300,1200,1300,2000"
floor_cmd="$floor template.jpg mask.png watermark.png gold.png floor.bin"
# The same streams: the template and mask as stored, the tiled and levelled watermark and the
# thresholded gold on the printer's 1664-wide canvases, and the composed page's 160 x 120 thumbnail.
magick_cmd="convert template.jpg -write mpr:art -quality 75 +write art.jpg +delete \
mask.png -write mpr:mask -quality 75 +write mask.jpg +delete \
-size 1632x2448 tile:watermark.png -threshold 63% -level 0,100% +level 43%,82% -write mpr:wm \
-gravity center -background gray82 -extent 1664x2448 -quality 75 +write wm.jpg +delete \
gold.png -threshold 50% -write mpr:gold -negate -gravity center -background black \
-extent 1664x2448 -quality 75 +write gold.jpg +delete \
xc:white[1632x2448!] mpr:art mpr:mask -composite mpr:wm -compose dissolve \
-define compose:args=12 -composite -rotate 90 -resize 160x120 -background black -gravity center \
-extent 160x120 -quality 75 thumb.jpg"

hyperfine --style basic --warmup 2 --runs 15 --export-csv times.csv \
  -n make "$make_cmd" -n floor "$floor_cmd" -n imagemagick "$magick_cmd"

# The last core this process may run on.
core=$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')
hyperfine --style basic --warmup 2 --runs 15 --export-csv pinned.csv \
  -n make "taskset -c $core $make_cmd" -n floor "taskset -c $core $floor_cmd"

median() { awk -F, -v name="$1" '$1 == name { print $4 }' "${2:-times.csv}"; }
rss() { /usr/bin/time -f %M sh -c "$1 >/dev/null" 2>&1 >/dev/null | tail -n 1; }
make_rss=$(rss "$make_cmd")
floor_rss=$(rss "$floor_cmd")
echo "peak RSS: make ${make_rss} KiB, floor ${floor_rss} KiB"
awk -v m="$(median make)" -v f="$(median floor)" -v i="$(median imagemagick)" \
  -v mp="$(median make pinned.csv)" -v fp="$(median floor pinned.csv)" \
  -v mr="$make_rss" -v fr="$floor_rss" 'BEGIN {
    printf "ratio make_vs_floor %.3f\n", m / f
    printf "ratio make_vs_imagemagick %.3f\n", m / i
    printf "ratio make_vs_floor_1core %.3f\n", mp / fp
    printf "ratio make_rss_vs_floor %.3f\n", mr / fr
  }'

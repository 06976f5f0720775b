#!/usr/bin/env bash
# `lumo compose` as whole processes, timed by hyperfine in one run:
# - one 4x6 proof with two 6000 x 4000 camera JPEGs against an ImageMagick command line doing the
#   same work (decode, resize to cover each frame, lay the template over them through its mask,
#   encode at quality 90): "ratio compose_vs_imagemagick";
# - a batch of 40 such prints on every core against the same batch on one: "ratio
#   compose_batch_scaling", the all-core time x cores / the one-job time (1 is perfect scaling),
#   and "ratio compose_batch_cpu", the processor time of the two.
# Usage: bench/compose_bench.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
lumo="$build/bin/lumo"
for tool in hyperfine convert; do
  command -v "$tool" >/dev/null || { echo "compose_bench: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
[ -x "$lumo" ] || { echo "compose_bench: build lumo in $build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Seeded, so every run measures the same files: two camera photos (one wide, one turned tall),
# the template picture and a mask with the two holes the frames cover.
convert -seed 11 -size 1500x1000 plasma:fractal -resize 6000x4000! -attenuate 0.3 +noise Gaussian \
  -quality 92 wide.jpg
convert -seed 12 -size 1500x1000 plasma:fractal -resize 6000x4000! -attenuate 0.3 +noise Gaussian \
  -rotate 90 -quality 92 tall.jpg
convert -seed 7 -size 1632x2448 plasma:fractal -quality 92 art.jpg
convert -size 1632x2448 xc:white -fill black -draw "rectangle 150,200 1049,799" \
  -draw "rectangle 300,1200 1299,1999" -depth 8 -type Grayscale mask.png
"$lumo" make card.w4a --printer 0 --paper 0 --template art.jpg --mask mask.png \
  --frame A:150,200,1050,800 --frame B:300,1200,1300,2000 >/dev/null

compose_cmd="$lumo compose card.w4a proof.jpg --photo A=wide.jpg --photo B=tall.jpg"
magick_cmd="convert -size 1632x2448 xc:white \
\\( wide.jpg -resize 900x600^ -gravity center -extent 900x600 \\) -gravity northwest -geometry +150+200 -composite \
\\( tall.jpg -resize 1000x800^ -gravity center -extent 1000x800 \\) -gravity northwest -geometry +300+1200 -composite \
art.jpg mask.png -composite -quality 90 magick.jpg"

hyperfine --style basic --warmup 2 --runs 10 --export-csv single.csv \
  -n compose "$compose_cmd" -n imagemagick "$magick_cmd"

mkdir photos
for i in $(seq -w 1 40); do
  ln wide.jpg "photos/$i-a.jpg"
  ln tall.jpg "photos/$i-b.jpg"
done
cores=$(nproc)
hyperfine --style basic --warmup 1 --runs 3 --export-csv batch.csv \
  -n batch_all "$lumo compose card.w4a --batch photos all --jobs $cores" \
  -n batch_one "$lumo compose card.w4a --batch photos one --jobs 1"

median() { awk -F, -v name="$1" '$1 == name { print $4 }' "$2"; }
cpu() { awk -F, -v name="$1" '$1 == name { print $5 + $6 }' "$2"; }
# On a machine that others share, the scaling shows their load as much as ours; the processor
# time the batch spends on every core against one job tells the work the workers add.
awk -v c="$(median compose single.csv)" -v i="$(median imagemagick single.csv)" \
  -v a="$(median batch_all batch.csv)" -v o="$(median batch_one batch.csv)" -v n="$cores" \
  -v ca="$(cpu batch_all batch.csv)" -v co="$(cpu batch_one batch.csv)" 'BEGIN {
    printf "ratio compose_vs_imagemagick %.3f\n", c / i
    printf "ratio compose_batch_scaling %.3f\n", a * n / o
    printf "ratio compose_batch_cpu %.3f\n", ca / co
  }'

#!/usr/bin/env bash
# Runs the thumbnailer entry's command line as a file manager does (its own temporary output name
# without an extension, a requested size) and checks the picture that comes out.
# Usage: thumbnailer_test.sh ENTRY BIN_FOLDER
set -euo pipefail
entry=$1
bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$bin:$PATH"

grep -qx 'MimeType=application/x-lumo-template;' "$entry"
try=$(sed -n 's/^TryExec=//p' "$entry")
command -v "$try" >/dev/null

lumo make "$work/card.w4a" --printer 0 --paper 0 --template "$bin/PA1.jpg" --mask "$bin/PB1.jpg" \
  --frame A:100,100,800,1100 >/dev/null

read -r -a words <<<"$(sed -n 's/^Exec=//p' "$entry")"
command=()
for word in "${words[@]}"; do
  case "$word" in
    %i) command+=("$work/card.w4a") ;;
    %u) command+=("file://$work/card.w4a") ;;
    %o) command+=("$work/thumbnail-out") ;;
    %s) command+=(128) ;;
    *) command+=("$word") ;;
  esac
done
"${command[@]}"

signature=$(head -c 8 "$work/thumbnail-out" | od -An -tx1 | tr -d ' \n')
[ "$signature" = 89504e470d0a1a0a ] || { echo "not a PNG: $signature" >&2; exit 1; }
cp "$work/thumbnail-out" "$work/thumbnail.png"
info=$(lumo picture-info "$work/thumbnail.png")
[ "$info" = $'type 4\nwidth 128\nheight 96\nbits 24' ] || { echo "unexpected: $info" >&2; exit 1; }
echo "thumbnailer entry: 128 x 96 PNG"

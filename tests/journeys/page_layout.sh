#!/usr/bin/env bash
# A 720M document with frames of two groups saved as a page-layout file through the bridge, and
# opened again with the same frames.
source "$(dirname "$0")/journey.sh"
journey_start PageLayout

pictures=$WORK/pictures
mkdir -p "$pictures"
"$CONVERT" -size 311x460 gradient:'#40a040'-'#4040d0' "$pictures/card.jpg"
"$CONVERT" -size 311x460 xc:white -fill black -draw 'rectangle 20,20 150,200' \
  -draw 'rectangle 160,240 290,440' "$pictures/mask.png"

start_app

new_document album "Vexa 720M"
wait_text page '^album\.vpg --> P720M 4x6 Photo'

for picture in 30001:card.jpg 30002:mask.png; do
  click "${picture%%:*}"
  answer_file_dialog "$pictures/${picture#*:}"
done
wait_key item:QTreeView:Mask

# The frames the editor shows, "left,top,right,bottom" a line, in layer order.
frames_shown() { awk -F'\t' '$1 == "layer:Shape" { print $6 }' "$GEOMETRY"; }

# frame_at BUTTON GROUP X1 Y1 X2 Y2: a frame of the group, its bottom right grip dragged to a
# fraction of the page (per mille), then its top left grip.
frame_at() {
  local x y w h
  click "$1"
  wait_until "[ \"\$(keys_matching '^layer:Shape' | wc -l)\" -ge $2 ]" "frame $2"
  # The frame added last covers the page and is on top.
  read -r x y w h <<<"$(rect_of page)"
  drag $((x + w - 1)) $((y + h - 1)) $((x + w * $5 / 1000)) $((y + h * $6 / 1000))
  drag $((x + 1)) $((y + 1)) $((x + w * $3 / 1000)) $((y + h * $4 / 1000))
}
frame_at 30005 1 60 40 490 440
frame_at 30006 2 510 520 940 960
wait_until '[ "$(frames_shown | wc -l)" -eq 2 ] && ! frames_shown | grep -q "^0,0,"' "two frames"

before=$(frames_shown)
shot edited >/dev/null
key ctrl+s
answer_file_dialog "$WORK/album.vpg"
wait_file "$WORK/album.vpg"
# The bridge says how the export went.
wait_key qt_msgbox_label
say "the bridge said: $(message_text)"
shot saved >/dev/null
click button:OK
wait_gone qt_msgbox_label

menu File Close
wait_gone page
menu File Open
answer_file_dialog "$WORK/album.vpg"
wait_text page 'album'
wait_until '[ "$(frames_shown | wc -l)" -eq 2 ]' "the opened page's two frames"
after=$(frames_shown)
png=$(shot opened)
# The mask came back too: its holes show white in the middle of each frame, the template around.
while read -r x y w h; do
  [ "$(pixel "$png" $((x + w / 2)) $((y + h / 2)))" = "255 255 255" ] ||
    fail "the hole under the frame at $x,$y is $(pixel "$png" $((x + w / 2)) $((y + h / 2))) on screen, not white"
done < <(awk -F'\t' '$1 == "layer:Shape" { print $2, $3, $4, $5 }' "$GEOMETRY")
read -r x y w h <<<"$(rect_of page)"
read -r r g b <<<"$(pixel "$png" $((x + w - 8)) $((y + 8)))"
[ "$g" -gt 120 ] && [ "$r" -lt 100 ] || fail "the page's top right corner is $r $g $b, not the template's green"
[ "$(sort <<<"$after")" = "$(sort <<<"$before")" ] ||
  fail "album.vpg opened with the frames $(echo $after), the editor had $(echo $before)"
app_running || fail "the program ended"
journey_pass

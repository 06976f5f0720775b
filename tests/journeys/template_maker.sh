#!/usr/bin/env bash
# The Template Maker of a 4x4 sticker document: the photo browser shown, one photo dragged from
# its Details view onto a region and taken as the template (Yes), another dragged from its
# Thumbnails view onto a second region and taken as the mask (No), then Save Template and Save
# Mask written and read back.
source "$(dirname "$0")/journey.sh"
journey_start TemplateMaker

# The browser opens on the home folder; the photos are in a folder below it.
mkdir -p "$HOME/Photos"
"$CONVERT" -size 300x400 xc:'#e02020' "$HOME/Photos/red.jpg"
"$CONVERT" -size 300x400 xc:'#ffffff' "$HOME/Photos/white.bmp"

start_app

new_document Stickers "Vexa KX-R900" portrait "Vexa 4x6 Sticker 4X4"
wait_text page 'Sticker'
menu File "Lumo  Template Maker"
wait_key TemplateMakerView
wait_key region:16
menu File Browser
wait_key PictureDetails
# The browser opens beside the Template Maker window, not over the regions it feeds.
read -r bx by bw bh <<<"$(rect_of 101)"
for n in $(seq 1 16); do
  read -r x y w h <<<"$(rect_of "region:$n")"
  if [ "$x" -lt $((bx + bw)) ] && [ $((x + w)) -gt "$bx" ] && [ "$y" -lt $((by + bh)) ] &&
    [ $((y + h)) -gt "$by" ]; then
    shot browser-over-regions >/dev/null
    fail "the photo browser opens over region $n of the Template Maker window"
  fi
done
# The user goes to the folder and picks the photo first, so the browser has the focus.
click item:10001:Photos
click item:PictureDetails:red.jpg
wait_text item:PictureDetails:red.jpg selected

inside() { # X Y LEFT TOP WIDTH HEIGHT
  [ "$1" -ge "$3" ] && [ "$1" -lt $(($3 + $5)) ] && [ "$2" -ge "$4" ] && [ "$2" -lt $(($4 + $6)) ]
}

# A point of the main window for the hand to pass over on its way from the browser item at X Y:
# one where the hand, leaving the browser, first comes into the main window away from the
# Template Maker window, as it does when the browser stands beside that window.
waypoint() {
  local from_x=$1 from_y=$2 browser maker area ax ay aw ah x y step px py
  browser=$(rect_of 101)
  maker=$(rect_of TemplateMakerView)
  read -r ax ay aw ah <<<"$(rect_of DocumentArea)"
  for candidate in "$((ax + 10)) $((ay + ah / 2))" "$((ax + 10)) $((ay + 10))" \
    "$((ax + 10)) $((ay + ah - 10))" "$((ax + aw - 10)) $((ay + ah - 10))" \
    "$((ax + aw - 10)) $((ay + 10))" "$(centre_of pane0)"; do
    read -r x y <<<"$candidate"
    # shellcheck disable=SC2086
    inside $x $y $browser || inside $x $y $maker && continue
    for step in $(seq 1 100); do
      px=$((from_x + (x - from_x) * step / 100))
      py=$((from_y + (y - from_y) * step / 100))
      # shellcheck disable=SC2086
      inside $px $py $browser || break
    done
    # shellcheck disable=SC2086
    inside $px $py $maker || { echo "$x $y"; return; }
  done
  fail "no way from the browser into the main window that misses the Template Maker window"
}

# drop ITEM REGION ANSWER: the photo dragged from the browser onto the region, the question
# answered. The hand comes into the main window away from the Template Maker window first.
drop() {
  local from
  from=$(centre_of "$1")
  # shellcheck disable=SC2046,SC2086
  drag_and_drop $from $(waypoint $from) $(centre_of "$2")
  wait_key qt_msgbox_label
  wait_text qt_msgbox_label "Do you apply to template\\? If No , apply to mask\\."
  shot "asked-${3}" >/dev/null
  click "button:$3"
  wait_gone qt_msgbox_label
}

# A region the browser window does not cover.
free_region() {
  local bx by bw bh n x y w h
  read -r bx by bw bh <<<"$(rect_of 101)"
  for n in $(seq "$1" 16); do
    read -r x y w h <<<"$(rect_of "region:$n")"
    if [ $((x + w / 2)) -lt "$bx" ] || [ $((x + w / 2)) -gt $((bx + bw)) ] ||
      [ $((y + h / 2)) -lt "$by" ] || [ $((y + h / 2)) -gt $((by + bh)) ]; then
      echo "$n"
      return
    fi
  done
  fail "the photo browser covers every region from $1 on"
}

first=$(free_region 1)
drop item:PictureDetails:red.jpg "region:$first" Yes
click button:Thumbnails
wait_key item:PictureThumbnails:white.bmp
second=$(free_region $((first + 1)))
drop item:PictureThumbnails:white.bmp "region:$second" No
shot dropped >/dev/null

menu File "Save Template"
answer_file_dialog "$WORK/template.bmp" "Save Template"
wait_file "$WORK/template.bmp"
menu File "Save Mask"
answer_file_dialog "$WORK/mask.bmp" "Save Template"
wait_file "$WORK/mask.bmp"

# page_pixel FILE REGION: the saved picture's pixel in the middle of the region.
page_pixel() {
  local l t r b
  IFS=, read -r l t r b <<<"$(text_of "region:$2")"
  pixel "$1" $(((l + r) / 2)) $(((t + b) / 2))
}
size=$("$CONVERT" "$WORK/template.bmp" -format '%w %h' info:)
[ "$size" = "1632 2324" ] || fail "template.bmp is $size, not the page's 1632 x 2324"
read -r r g b <<<"$(page_pixel "$WORK/template.bmp" "$first")"
[ "$r" -gt 200 ] && [ "$g" -lt 60 ] && [ "$b" -lt 60 ] ||
  fail "template.bmp shows $r $g $b on region $first, not the red photo"
[ "$(page_pixel "$WORK/template.bmp" "$second")" = "255 255 255" ] ||
  fail "template.bmp is not white on region $second, where only a mask was dropped"
[ "$(page_pixel "$WORK/mask.bmp" "$second")" = "255 255 255" ] ||
  fail "mask.bmp shows $(page_pixel "$WORK/mask.bmp" "$second") on region $second, not the white photo"
[ "$(page_pixel "$WORK/mask.bmp" "$first")" = "0 0 0" ] ||
  fail "mask.bmp is not black on region $first, where only a template was dropped"
journey_pass

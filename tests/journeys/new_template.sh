#!/usr/bin/env bash
# A new template for each printer: the pictures the printer takes added through the file dialog,
# a photo frame sized and moved with the mouse, undo and redo, Preview, Save (a page-layout file
# for the 720M), and the saved file opened again with the same frames.
source "$(dirname "$0")/journey.sh"
journey_start NewTemplate

pictures=$WORK/pictures
mkdir -p "$pictures"
"$CONVERT" -size 408x612 gradient:'#d04040'-'#4040d0' "$pictures/card.jpg"
"$CONVERT" -size 408x612 xc:white "$pictures/mask.png"
"$CONVERT" -size 200x100 xc:'#808080' -fill white -draw 'text 20,50 "LUMO"' "$pictures/mark.png"
"$CONVERT" -size 408x612 xc:white -fill black -draw 'rectangle 20,20 388,60' "$pictures/gold.png"

start_app

# add_picture BUTTON FILE ROW: an Add button, the picture chosen in the file dialog, its row in
# the Layer window.
add_picture() {
  click "$1"
  answer_file_dialog "$2"
  wait_key "item:QTreeView:$3"
}

# page_rect LAYER: the layer's page rectangle "left,top,right,bottom".
page_rect() { text_of "layer:$1"; }

# The frame is added over the whole page; the bottom right grip makes it smaller, then the body
# is dragged. Both are undone and redone. Prints the frame's page rectangle at the end.
shape_frame() {
  local x y w h before sized moved
  click 30005
  wait_key layer:Shape
  before=$(page_rect Shape)
  read -r x y w h <<<"$(rect_of layer:Shape)"
  drag $((x + w - 1)) $((y + h - 1)) $((x + w * 2 / 3)) $((y + h / 2))
  wait_until "[ \"\$(page_rect Shape)\" != $(printf '%q' "$before") ]" "the frame to be resized"
  sized=$(page_rect Shape)
  read -r x y w h <<<"$(rect_of layer:Shape)"
  drag $((x + w / 2)) $((y + h / 2)) $((x + w / 2 + 60)) $((y + h / 2 + 90))
  wait_until "[ \"\$(page_rect Shape)\" != $(printf '%q' "$sized") ]" "the frame to move"
  moved=$(page_rect Shape)
  say "frame: $before, resized $sized, moved $moved"
  check_move "$sized" "$moved"
  if [ -n "${UNDO_DONE:-}" ]; then
    echo "$moved"
    return
  fi
  key ctrl+z
  wait_until "[ \"\$(page_rect Shape)\" = $(printf '%q' "$sized") ]" "undo of the move"
  key ctrl+z
  wait_until "[ \"\$(page_rect Shape)\" = $(printf '%q' "$before") ]" "undo of the resize"
  key ctrl+y
  wait_until "[ \"\$(page_rect Shape)\" = $(printf '%q' "$sized") ]" "redo of the resize"
  key ctrl+y
  wait_until "[ \"\$(page_rect Shape)\" = $(printf '%q' "$moved") ]" "redo of the move"
  echo "$moved"
}

# A move keeps the size and goes right and down.
check_move() {
  local l1 t1 r1 b1 l2 t2 r2 b2
  IFS=, read -r l1 t1 r1 b1 <<<"$1"
  IFS=, read -r l2 t2 r2 b2 <<<"$2"
  [ $((r1 - l1)) -eq $((r2 - l2)) ] && [ $((b1 - t1)) -eq $((b2 - t2)) ] ||
    fail "the move changed the frame's size: $1 -> $2"
  [ "$l2" -gt "$l1" ] && [ "$t2" -gt "$t1" ] || fail "the frame did not move right and down: $1 -> $2"
}

# The page on screen shows the template's gradient and, where the gold picture is black, black.
check_page_pixels() {
  local png=$1 x y w h r g b
  shift
  read -r x y w h <<<"$(rect_of page)"
  read -r r g b <<<"$(pixel "$png" $((x + 8)) $((y + h - 8)))"
  [ "$b" -gt 150 ] && [ "$r" -lt 120 ] && [ "$g" -lt 120 ] ||
    fail "the page's bottom left corner is $r $g $b on screen, not the template's blue ($png)"
  if [[ " $* " == *" Gold "* ]]; then
    read -r r g b <<<"$(pixel "$png" $((x + w / 2)) $((y + h * 40 / 612)))"
    [ $((r + g + b)) -lt 90 ] || fail "the gold stripe is $r $g $b on screen, not black ($png)"
  fi
}

# save_as FILE: Save, the name typed in its dialog; waits for the file.
save_as() {
  key ctrl+s
  answer_file_dialog "$1"
  wait_window Success
  wait_text qt_msgbox_label "Save the file succefully!"
  click button:OK
  wait_gone window:Success
  wait_file "$1"
}

# A frame as the file stores it: every edge on an even pixel, inside the frame as drawn.
even_rect() {
  local l t r b
  IFS=, read -r l t r b <<<"$1"
  echo "$((l + (l & 1))),$((t + (t & 1))),$((r - (r & 1))),$((b - (b & 1)))"
}

# The frames of a saved file as the command-line tool reads them, one "left,top,right,bottom" a
# line.
saved_frames() {
  info_json "$1" | json_get '"\n".join("%(left)d,%(top)d,%(right)d,%(bottom)d" % f for f in d["frames"])'
}

# journey_for NAME PRINTER ORIENTATION EXTENSION LAYERS...: a new document of the printer with
# the picture layers named (beyond Template and Mask), shaped, previewed, saved, closed and opened
# again.
journey_for() {
  local name=$1 printer=$2 orientation=$3 extension=$4 file frame layer
  shift 4
  file=$WORK/$name.$extension
  new_document "$name" "$printer" "$orientation"
  add_picture 30001 "$pictures/card.jpg" Template
  add_picture 30002 "$pictures/mask.png" Mask
  for layer in "$@"; do
    case $layer in
      WaterMark) add_picture 30004 "$pictures/mark.png" WaterMark ;;
      Gold) add_picture 30003 "$pictures/gold.png" Gold ;;
    esac
  done
  frame=$(shape_frame) || exit 1
  # Preview and undo once are enough.
  if [ -z "${UNDO_DONE:-}" ]; then
    key ctrl+p
    wait_window Preview
    shot "preview-$name" >/dev/null
    click 20001
    wait_gone "window:Preview"
  fi
  check_page_pixels "$(shot "edited-$name")" "$@"
  save_as "$file"
  # A page-layout file keeps the frame as it is.
  [ "$extension" = vpg ] || frame=$(even_rect "$frame")
  # Papers stored turned hold the frame turned; the page comes back upright when opened.
  [ "$(saved_frames "$file" | wc -l)" -eq 1 ] || fail "$name.$extension holds $(saved_frames "$file")"
  [ "$extension" != w4a ] || [ "$(saved_frames "$file")" = "$frame" ] ||
    fail "$name.$extension holds the frames $(saved_frames "$file"), not the editor's $frame"
  menu File Close
  wait_gone page
  menu File Open
  answer_file_dialog "$file"
  wait_text page "$name\.$extension"
  [ "$(page_rect Shape)" = "$frame" ] ||
    fail "$name.$extension opened with the frame $(page_rect Shape), saved $frame"
  for layer in Template Mask "$@"; do
    has_key "item:QTreeView:$layer" || fail "$name.$extension opened without its $layer layer"
  done
  shot "opened-$name" >/dev/null
  menu File Close
  wait_gone page
  say "$printer: $name.$extension saved and opened with the frame $frame"
}

journey_for card "Vexa KX-R900" portrait w4a WaterMark Gold
UNDO_DONE=1
# The 6x4 paper is stored and opened landscape.
journey_for p810 "Vexa P810T/P818T" landscape v5a
journey_for p230 "Vexa P230T" portrait v1a
# Saved through the page-layout bridge.
journey_for p720 "Vexa 720M" portrait vpg

journey_pass

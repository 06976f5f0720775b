#!/usr/bin/env bash
# Damaged files opened with File > Open: a cut template, a text file named .w4a and a cut
# page-layout file. Each is refused with a box that gives the program's message, the file's name
# and the reason; no window is left behind and the program goes on working. Named on the command
# line, a good file opens and a cut one is refused the same way.
source "$(dirname "$0")/journey.sh"
journey_start DamagedFiles

files=$WORK/files
mkdir -p "$files"
card_pictures
make_card "$files/good.w4a" 0 0
make_card "$files/good.vpg" 3 0
head -c 30000 "$files/good.w4a" >"$files/cut.w4a"
printf 'Shopping list\nmilk\nbread\n' >"$files/notes.w4a"
head -c 2000 "$files/good.vpg" >"$files/cut.vpg"

start_app

# refused FILE: File > Open of FILE; every box it shows is answered with OK. The last one must
# name the file and say why, after the program's own message on its first line.
refused() {
  local name texts text
  name=$(basename "$1")
  menu File Open
  answer_file_dialog "$1"
  texts=()
  wait_key qt_msgbox_label
  while true; do
    text=$(message_text)
    texts+=("$text")
    shot "refused-$name-${#texts[@]}" >/dev/null
    click button:OK
    # The next box, or none: the program's only window is then the frame, and the hook shows
    # no box for a moment after the frame became active again.
    wait_until "has_key qt_msgbox_label && [ \"\$(message_text)\" != $(printf '%q' "$text") ] ||
      ! has_key qt_msgbox_label" "the box to close"
    has_key qt_msgbox_label || break
  done
  say "$name: ${texts[*]}"
  local last=${texts[${#texts[@]} - 1]}
  [[ "$last" == *'\n'* ]] || fail "$name: the box says only \"$last\", neither the file nor the reason"
  local first=${last%%\\n*} rest=${last#*\\n}
  [ -n "$first" ] || fail "$name: the box has no message of the program's before the detail"
  [[ "$rest" == *"$name: "?* ]] || fail "$name: the box does not name the file and a reason: \"$last\""
  has_key page && fail "$name: a document window was left open"
  app_running || fail "the program ended after $name"
}

refused "$files/cut.w4a"
refused "$files/notes.w4a"
refused "$files/cut.vpg"

# Still working: the good file opens.
menu File Open
answer_file_dialog "$files/good.w4a"
wait_text page 'good\.w4a'
wait_key layer:Shape
quit_app

# Named on the command line, the first file read while the program starts: the good one opens
# and the cut one after it is refused with its box.
start_app "$files/good.w4a" "$files/cut.w4a"
wait_key qt_msgbox_label
text=$(message_text)
[[ "$text" == *'\n'*"cut.w4a: "?* ]] || fail "the command line's cut file is refused with \"$text\""
click button:OK
wait_gone qt_msgbox_label
wait_text page 'good\.w4a'
wait_key layer:Shape
journey_pass

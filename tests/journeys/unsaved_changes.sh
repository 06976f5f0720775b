#!/usr/bin/env bash
# Close and Exit with changed documents: the program asks "Save changes to NAME?"; Cancel keeps
# the document, Discard drops it, Save writes it. An unchanged document closes without a word.
source "$(dirname "$0")/journey.sh"
journey_start UnsavedChanges

card_pictures
start_app

# A template, a mask and a frame: a document Save takes without a question.
change_document() {
  click 30001
  answer_file_dialog "$WORK/card.jpg"
  click 30002
  answer_file_dialog "$WORK/mask.png"
  wait_key item:QTreeView:Mask
  click 30005
  wait_key layer:Shape
}

# asked NAME: the question on screen, about NAME.
asked() {
  wait_key qt_msgbox_label
  wait_text qt_msgbox_label "Save changes to $1\\?"
  for answer in Save Discard Cancel; do wait_key "button:$answer"; done
  shot "asked-$1-$((++questions))" >/dev/null
}
questions=0

# An unchanged document closes at once.
new_document Plain
menu File Close
wait_gone page
has_key qt_msgbox_label && fail "closing an unchanged document asked: $(message_text)"

# Close: Cancel keeps the document, Discard drops it.
new_document Alpha
change_document
menu File Close
asked Alpha
click button:Cancel
wait_gone qt_msgbox_label
has_key page || fail "Cancel closed the document"
wait_text page '^Alpha '
menu File Close
asked Alpha
click button:Discard
wait_gone qt_msgbox_label
wait_gone page

# Exit: Cancel keeps the program and the document, Save writes it before the program ends.
new_document Beta
change_document
menu File "Exit"
asked Beta
click button:Cancel
wait_gone qt_msgbox_label
app_running || fail "Cancel did not stop the Exit"
wait_text page '^Beta '
menu File "Exit"
asked Beta
click button:Save
# The Save dialog proposes the document's name with its kind's extension.
wait_key fileNameEdit
wait_text fileNameEdit '(^|/)Beta\.w4a$'
answer_file_dialog "$WORK/beta.w4a"
wait_window Success
click button:OK
status=0
wait_app_exit 20 || status=$?
[ $status -eq 0 ] || fail "the program ended with status $status after Save"
[ -s "$WORK/beta.w4a" ] || fail "Save in the question wrote no beta.w4a"
[ "$(info_json "$WORK/beta.w4a" | json_get 'd["frame_count"]')" = 1 ] ||
  fail "beta.w4a does not read back with its frame"
journey_pass

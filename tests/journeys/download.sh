#!/usr/bin/env bash
# The Download dialog against the printer emulator: the printer's templates listed, one added,
# one deleted, one saved to disk, the rest sent. The first send fails on the printer's side: the
# dialog stays with the changes, Cancel asks before it throws them away (No), and OK sends them
# again. Then a send to a printer switched off fails, and Cancel's Yes leaves the printer as it
# was.
source "$(dirname "$0")/journey.sh"
journey_start Download

storage=$WORK/printer
mkdir -p "$storage"
card_pictures
make_card "$storage/01.w4a" 0 0
make_card "$storage/02.w4b" 0 1
make_card "$WORK/new.w4a" 0 0
cp "$storage/01.w4a" "$WORK/old-01.w4a"

# The emulator's first write fails, as a printer that runs out of room does.
socket=$WORK/printer.sock
"$BIN/lumo-printer-sim" --storage "$storage" --socket "$socket" --fail write:1 \
  >"$OUT/printer.log" 2>&1 &
printer_pid=$!
journey_pids+=($printer_pid)
wait_until "[ -S $(printf '%q' "$socket") ]" "the printer emulator"
mkdir -p "$XDG_CONFIG_HOME/Vexa"
cat >"$XDG_CONFIG_HOME/Vexa/Nalo Maruvel Deluxe.conf" <<EOF
[Printers]
1\\name=Studio KX-R900
1\\driver=Vexa KX-R900
1\\socket=$socket
1\\timeout=5000
size=1
EOF

start_app

# open_download: Download, the printer chosen, the dialog up with the printer's templates.
open_download() {
  click 30011
  wait_window "Select Printer"
  choose 1014 "Studio KX-R900"
  click button:OK
  wait_key 1017
  wait_key "item:1017:01.w4a"
}

open_download
shot listed >/dev/null
has_key "item:1017:02.w4b" || fail "the printer's 02.w4b is not listed"

# Add: the new card takes the first free number.
click 20003
answer_file_dialog "$WORK/new.w4a"
wait_key "item:1017:03.w4a"

# Delete 02.w4b.
click "item:1017:02.w4b"
wait_text "item:1017:02.w4b" selected
click 20004
wait_gone "item:1017:02.w4b"

# Save 01.w4a to disk.
click "item:1017:01.w4a"
wait_text "item:1017:01.w4a" selected
click 20005
answer_file_dialog "$WORK/saved-01.w4a"
wait_file "$WORK/saved-01.w4a"
cmp -s "$WORK/saved-01.w4a" "$WORK/old-01.w4a" || fail "the saved 01.w4a differs from the printer's"

# failed_send: OK, and the box that says the send failed; the dialog and its changes stay.
failed_send() {
  click 20001
  wait_key qt_msgbox_label $((WAIT_LIMIT * 2))
  say "the failed send said: $(message_text)"
  shot "send-failed-$((++failures))" >/dev/null
  click button:OK
  wait_gone qt_msgbox_label
  has_key 1017 || fail "the Download dialog closed after the send failed"
}
failures=0

# Cancel after a failed send asks first: the question, answered.
cancel_asks() {
  click 20002
  wait_key qt_msgbox_label
  wait_text qt_msgbox_label "The printer still holds its old templates\\. Discard your changes\\?"
  shot "cancel-asked-$1" >/dev/null
  click "button:$1"
  wait_gone qt_msgbox_label
}

storage_holds() { [ "$(cd "$storage" && ls | sort | tr '\n' ' ')" = "$1" ]; }

# OK: the printer refuses the first write. Its old set stays whole, never a part of the new one.
failed_send
has_key "item:1017:03.w4a" && ! has_key "item:1017:02.w4b" ||
  fail "the dialog lost the changes after the send failed"
storage_holds "01.w4a 02.w4b " && cmp -s "$storage/01.w4a" "$WORK/old-01.w4a" ||
  fail "after the failed send the printer holds a part of the new set: $(ls "$storage" | tr '\n' ' ')"
# Cancel asks; No keeps the dialog and the changes.
cancel_asks No
has_key 1017 || fail "No closed the Download dialog"
has_key "item:1017:03.w4a" || fail "No lost the changes"

# OK again: this time the printer takes them, renumbered in name order. A box may say so.
click 20001
wait_until '! has_key 1017 || has_key qt_msgbox_label' "the send to end" $((WAIT_LIMIT * 2))
if has_key qt_msgbox_label; then
  say "the send said: $(message_text)"
  click button:OK
fi
wait_gone 1017
storage_holds "01.w4a 02.w4a " || fail "the printer holds $(ls "$storage" | tr '\n' ' '), not 01.w4a 02.w4a"
cmp -s "$storage/01.w4a" "$WORK/old-01.w4a" || fail "the printer's 01.w4a is not the old 01.w4a"
cmp -s "$storage/02.w4a" "$WORK/new.w4a" || fail "the printer's 02.w4a is not the added card"

# The printer switched off before a send: the send fails, Cancel asks, Yes closes the dialog and
# leaves the printer as it was.
open_download
click "item:1017:02.w4a"
wait_text "item:1017:02.w4a" selected
click 20004
wait_gone "item:1017:02.w4a"
kill "$printer_pid"
wait "$printer_pid" 2>/dev/null
failed_send
cancel_asks Yes
wait_gone 1017
storage_holds "01.w4a 02.w4a " || fail "Cancel changed the printer: it holds $(ls "$storage" | tr '\n' ' ')"
app_running || fail "the program ended"
journey_pass

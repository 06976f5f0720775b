#!/usr/bin/env bash
# Check Template on a card with two holes: one without a frame, one that its frame covers as drawn
# but not as Save stores it (frames are stored on even pixels), which leaves a 1 px white edge.
# Both are reported; clicking the edge selects its frame, clicking the hole outlines it on the
# page.
source "$(dirname "$0")/journey.sh"
journey_start CheckTemplate

"$CONVERT" -size 1632x2448 gradient:'#30a030'-'#3030a0' -quality 90 "$WORK/card.jpg"
# Holes (left, top, right, bottom exclusive): 101,101,801,1101 for the frame, 900,1300,1500,2300
# without one.
"$CONVERT" -size 1632x2448 xc:white -fill black -draw 'rectangle 101,101 800,1100' \
  -draw 'rectangle 900,1300 1499,2299' "$WORK/mask.png"
"$BIN/lumo" make "$WORK/card.w4a" --printer 0 --paper 0 --template "$WORK/card.jpg" \
  --mask "$WORK/mask.png" --frame A:100,100,800,1100 >/dev/null || fail "lumo make card.w4a"

start_app
menu File Open
answer_file_dialog "$WORK/card.w4a"
wait_text page 'card\.w4a'

# The frame nudged one page pixel right and down with the arrow keys, so it covers its hole
# exactly.
click layer:Shape
wait_text pane1 'Group A'
wait_text layer:Shape '^100,100,800,1100$'
key Right
key Down
wait_text layer:Shape '^101,101,801,1101$'
# Away from the frame: the template is selected instead.
read -r x y w h <<<"$(rect_of page)"
click_at $((x + w - 20)) $((y + 20))
wait_until '[ "$(text_of pane1)" != "Group A" ]' "the frame to be deselected"

menu View "Check Template"
wait_window "Check Template"
# The page must stay visible beside the dialog.
read -r dx dy dw dh <<<"$(rect_of "window:Check Template")"
drag_window "Check Template" $((1590 - dw - dx)) 0
wait_until '[ "$(rect_of "window:Check Template" | cut -d" " -f1)" -gt 900 ]' "the dialog to move aside"
shot findings >/dev/null
findings=$(keys_matching '^item:QListWidget:' | sed 's/^item:QListWidget://')
say "findings: $(tr '\n' '|' <<<"$findings")"
hole=$(keys_matching '^item:QListWidget:.*at 900, 1300 has no photo frame' | head -1)
[ -n "$hole" ] || fail "the hole without a frame at 900, 1300 is not reported: $findings"
edge=$(keys_matching '^item:QListWidget:.*hole at 101, 101 .*white' | head -1)
[ -n "$edge" ] || fail "the 1 px white edge of the hole at 101, 101 is not reported: $findings"

click "$edge"
wait_text pane1 'Group A'
click "$hole"
wait_key PageOutline
png=$(shot outlined)
# hole_on_screen X Y: a page point of the hole as a screen point.
read -r x y w h <<<"$(rect_of page)"
screen_x=$((x + 1200 * w / 1632))
screen_y=$((y + 1800 * h / 2448))
read -r r g b <<<"$(pixel "$png" $screen_x $screen_y)"
# White through the hole, tinted by the outline's light red.
[ "$r" -gt 230 ] && [ "$g" -lt 235 ] && [ "$g" -gt 150 ] && [ "$b" -lt 235 ] ||
  fail "the hole at 900, 1300 is not outlined on the page: $r $g $b at its middle ($png)"
click button:Close
wait_gone "window:Check Template"
# The next click on the page takes the outline away.
click_at $((x + w - 20)) $((y + 20))
wait_gone PageOutline
app_running || fail "the program ended"
journey_pass

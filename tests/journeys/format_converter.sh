#!/usr/bin/env bash
# The Format Converter on a folder of good and bad legacy files: the summary and the failed files
# with their reasons are shown, the good files converted. Then a long run cancelled part-way: the
# summary says how far it got and the dialog stays open.
source "$(dirname "$0")/journey.sh"
journey_start FormatConverter

"$CONVERT" -size 1632x2448 gradient:'#c08040'-'#4080c0' -quality 75 "$WORK/template.jpg"
"$CONVERT" -size 1632x2448 xc:white -fill black -draw 'rectangle 200,240 1432,1140' \
  -colorspace gray -quality 75 "$WORK/mask.jpg"

# legacy_files FOLDER COUNT: COUNT legacy templates card000.v4a ... with the pictures above and
# one frame: chunks of a big-endian tag and length.
legacy_files() {
  mkdir -p "$1"
  python3 - "$WORK/template.jpg" "$WORK/mask.jpg" "$1" "$2" <<'EOF'
import os, struct, sys
template, mask = (open(p, 'rb').read() for p in sys.argv[1:3])
def chunk(tag, data):
    return struct.pack('>HI', tag, len(data)) + data
frame = struct.pack('<H6H', 1, 200, 240, 0, 0, 1232, 900)
card = chunk(0xAAE3, template) + chunk(0xAAE4, mask) + chunk(0xAAEE, frame)
for k in range(int(sys.argv[4])):
    with open(os.path.join(sys.argv[3], 'card%03d.v4a' % k), 'wb') as f:
        f.write(card)
EOF
}

small=$WORK/small
legacy_files "$small" 3
head -c 5000 "$small/card000.v4a" >"$small/cut.v4a"
printf 'not a template\n' >"$small/notes.v4a"
mkdir -p "$WORK/small-out"

start_app

# convert_folders SOURCE DESTINATION: the dialog opened, its two fields filled, Convert.
convert_folders() {
  menu "Format Converter" "Format Converter"
  wait_key 1023.edit
  for field in "1023.edit:$1" "1024.edit:$2"; do
    click "${field%%:*}"
    key ctrl+a
    type_text "${field#*:}"
    wait_text "${field%%:*}" "$(basename "${field#*:}")\$"
  done
  click 1025
}

# The numbers of the summary line "converted N, passed over M, failed K" as "N M K".
summary_numbers() {
  sed -nE 's/^converted ([0-9]+), passed over ([0-9]+), failed ([0-9]+).*/\1 \2 \3/p' <<<"$1"
}

# --- good and bad files ---------------------------------------------------------------------------
convert_folders "$small" "$WORK/small-out"
wait_key ConvertResult
summary=$(text_of summary)
failures=$(text_of failures)
shot summary >/dev/null
say "summary: $summary"
read -r converted passed failed <<<"$(summary_numbers "$summary")"
[ "${converted:-}" = 3 ] && [ "${failed:-}" = 2 ] ||
  fail "the summary says \"$summary\", not 3 converted and 2 failed"
for bad in cut.v4a notes.v4a; do
  [[ "$failures" == *"$bad: "?* ]] || fail "the failed files \"$failures\" do not give $bad with its reason"
done
[[ "$failures" != *card00* ]] || fail "a good file is listed as failed: $failures"
click button:OK
wait_gone ConvertResult
wait_gone 1023.edit
for k in 0 1 2; do
  out=$WORK/small-out/card00$k.w4a
  [ -s "$out" ] || fail "card00$k.v4a was not converted"
  [ "$(info_json "$out" | json_get 'd["frame_count"]')" = 1 ] || fail "card00$k.w4a does not read back"
done
ls "$WORK/small-out" | grep -q 'cut\|notes' && fail "a failed file left a converted file behind"

# --- a run cancelled part-way --------------------------------------------------------------------
total=150
legacy_files "$WORK/many" $total
mkdir -p "$WORK/many-out"
convert_folders "$WORK/many" "$WORK/many-out"
# The progress window comes up once the run takes a moment; its Cancel stops the run.
wait_until '[ "$(ls "$WORK/many-out" | wc -l)" -ge 5 ]' "the first files converted" $((WAIT_LIMIT * 2))
click button:Cancel
wait_key ConvertResult $((WAIT_LIMIT * 2))
summary=$(text_of summary)
shot cancelled >/dev/null
say "cancelled: $summary"
read -r converted passed failed <<<"$(summary_numbers "$summary")"
[ -n "${converted:-}" ] || fail "the summary after Cancel reads \"$summary\""
[ "$converted" -gt 0 ] && [ "$converted" -lt $total ] ||
  fail "Cancel did not stop the run part-way: $summary"
[ "$(ls "$WORK/many-out"/*.w4a | wc -l)" = "$converted" ] ||
  fail "the summary says $converted converted, the folder holds $(ls "$WORK/many-out" | wc -l) files"
click button:OK
wait_gone ConvertResult
# The converter's dialog stays open after a cancelled run, and closes with its own Cancel.
wait_key 1023.edit
click 2
wait_gone 1023.edit
app_running || fail "the program ended"
journey_pass

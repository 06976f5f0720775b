# The journeys' small library: a display server of their own, the program started with its
# geometry hook, and a user's hands (mouse moves, drags, clicks, keys) through xdotool.
#
# A journey script sources this file, calls journey_start NAME, drives the program and ends with
# journey_pass. Every wait polls what the program shows or writes, up to a limit; nothing sleeps a
# fixed time to let the program catch up.
#
# Arguments the tests get from CMake: BIN (the folder with LumoCvtr, lumo and the emulator), OUT
# (where screenshots and logs are kept).

set -uo pipefail

BIN=${1:?folder of the built programs}
OUT=${2:?folder for screenshots and logs}
JOURNEY_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Each wait gives up after this many seconds.
WAIT_LIMIT=${WAIT_LIMIT:-15}

journey_pids=()
JOURNEY_NAME=journey
APP_PID=
# A failure inside $(...) ends the journey too, not just its subshell.
JOURNEY_PID=$BASHPID
trap 'exit 1' USR1

# On standard error, so a failure inside $(...) is still seen.
say() { printf '%s: %s\n' "$JOURNEY_NAME" "$*" >&2; }

# Ends the journey as failed, with a screenshot of the moment.
fail() {
  say "FAIL: $*"
  shot "failure" >/dev/null 2>&1 || true
  if [ -n "${GEOMETRY:-}" ] && [ -f "$GEOMETRY" ]; then cp "$GEOMETRY" "$OUT/failure-geometry.txt"; fi
  say "screenshot and geometry in $OUT"
  [ "$BASHPID" = "$JOURNEY_PID" ] || kill -USR1 "$JOURNEY_PID"
  exit 1
}

journey_cleanup() {
  local pid
  for ((i = ${#journey_pids[@]} - 1; i >= 0; i--)); do
    pid=${journey_pids[i]}
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  [ -n "${WORK:-}" ] && rm -rf "$WORK"
}

# Starts Xvfb on a free display and openbox on it, in a work folder of the journey's own. Without
# a display server the journey is skipped, saying why.
journey_start() {
  JOURNEY_NAME=$1
  local missing=()
  for tool in Xvfb xdotool openbox xprop xwininfo import convert python3; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "SKIP $JOURNEY_NAME: no display server or input tools to drive the program (missing: ${missing[*]}; scripts/install-deps installs them)"
    exit 77
  fi
  rm -rf "$OUT"
  mkdir -p "$OUT"
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/lumo-journey.XXXXXX")
  trap journey_cleanup EXIT
  # Settings, the file dialogs' history and the temporary folder stay inside the work folder.
  export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_RUNTIME_DIR=$WORK/run
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export TMPDIR=$WORK/tmp
  mkdir -p "$TMPDIR"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY SESSION_MANAGER
  # Qt's own dialogs, the same on every desktop.
  export QT_QPA_PLATFORMTHEME=generic
  # Under the sanitizers: the X keyboard library hands strndup a length past its string's end,
  # which strndup allows and the strict string check stops the program for as it starts.
  if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS=${ASAN_OPTIONS//strict_string_checks=1/strict_string_checks=0}
    export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$JOURNEY_DIR/lsan.supp
  fi

  # Should a display server not get going, a second one starts afresh.
  local attempt
  for attempt in 1 2 3; do
    start_display && break
    say "the display server did not come up (try $attempt)"
    stop_display
    [ "$attempt" = 3 ] && fail "no display server with a window manager after 3 tries (see $OUT)"
  done
  JOURNEY_T0=$(date +%s.%N)
  say "display $DISPLAY, work folder $WORK"
}

# poll COMMAND LIMIT: like wait_until, but false instead of a failure when the time is up.
poll() {
  local end=$((SECONDS + $2))
  until eval "$1"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.03
  done
}

# Xvfb on a free display, then openbox on it; false when either does not come up. Without
# -noreset the server starts over each time its last client leaves, and a client that connects
# just then is refused.
start_display() {
  local fifo=$WORK/displayfd number
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$fifo" >>"$OUT/xvfb.log" 2>&1 &
  XVFB_PID=$!
  journey_pids+=("$XVFB_PID")
  read -r -t 20 number <"$fifo" || return 1
  export DISPLAY=:$number
  poll 'xprop -root >/dev/null 2>&1' 10 || return 1
  openbox --sm-disable >>"$OUT/openbox.log" 2>&1 &
  OPENBOX_PID=$!
  journey_pids+=("$OPENBOX_PID")
  poll 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' 10
}

stop_display() {
  for pid in "${OPENBOX_PID:-}" "${XVFB_PID:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  OPENBOX_PID= XVFB_PID=
}

# Ends the program as a user does, with File > Exit, changes thrown away where it asks; it must
# end by itself with status 0 (under the sanitizers a report at the end fails the journey too).
quit_app() {
  app_running || fail "the program is not running any more"
  menu File Exit
  while true; do
    wait_until '! app_running || has_key qt_msgbox_label' "the program to end after Exit" 30
    app_running || break
    wait_text qt_msgbox_label '^Save changes to'
    click button:Discard
    wait_until '! app_running || ! has_key qt_msgbox_label' "the question to go"
  done
  local status=0
  wait_app_exit || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status after Exit (see $OUT/app.log)"
}

journey_pass() {
  local t1
  if [ -n "$APP_PID" ]; then quit_app; fi
  t1=$(date +%s.%N)
  say "PASS in $(awk -v a="$JOURNEY_T0" -v b="$t1" "BEGIN { printf \"%.1f\", b - a }") s"
  exit 0
}

# wait_until COMMAND WHAT [LIMIT]: polls COMMAND (a shell string) until it succeeds.
wait_until() {
  local limit=${3:-$WAIT_LIMIT}
  poll "$1" "$limit" || fail "waited ${limit}s for $2"
}

# --- the program -------------------------------------------------------------------------------

# start_app [FILE...]: LumoCvtr with the geometry hook, once its main window is up.
start_app() {
  GEOMETRY=$WORK/geometry.txt
  rm -f "$GEOMETRY"
  LUMO_TEST_GEOMETRY=$GEOMETRY "$BIN/LumoCvtr" "$@" >>"$OUT/app.log" 2>&1 &
  APP_PID=$!
  journey_pids+=("$APP_PID")
  wait_key "window:Lumo Converter"
  wait_key "DocumentArea"
}

app_running() { [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; }

# Waits for the program to end by itself (Exit) and gives its exit status.
wait_app_exit() {
  wait_until '! app_running' "the program to end" "${1:-$WAIT_LIMIT}"
  local status=0
  wait "$APP_PID" 2>/dev/null || status=$?
  APP_PID=
  return $status
}

# --- what the hook reports ---------------------------------------------------------------------

# The first line whose key is KEY exactly: "X Y W H<tab>TEXT<tab>enabled|disabled"; nothing when
# there is none.
geometry_line() {
  [ -f "$GEOMETRY" ] || return 1
  awk -F'\t' -v key="$1" '$1 == key { print $2 " " $3 " " $4 " " $5 "\t" $6 "\t" $7; found = 1; exit }
    END { exit !found }' "$GEOMETRY"
}

# Keys matching an extended regular expression, one a line.
keys_matching() {
  [ -f "$GEOMETRY" ] && awk -F'\t' -v re="$1" '$1 ~ re { print $1 }' "$GEOMETRY"
}

has_key() { geometry_line "$1" >/dev/null; }
# wait_key KEY [LIMIT]
wait_key() { wait_until "has_key $(printf '%q' "$1")" "\"$1\" on screen" "${2:-$WAIT_LIMIT}"; }
wait_gone() { wait_until "! has_key $(printf '%q' "$1")" "\"$1\" to go"; }

# The rectangle "X Y W H" of KEY, waiting for it.
rect_of() {
  wait_key "$1"
  geometry_line "$1" | cut -f1
}

# The text the hook reports beside KEY.
text_of() {
  wait_key "$1"
  geometry_line "$1" | cut -f2
}

# The centre "X Y" of KEY.
centre_of() {
  local x y w h
  read -r x y w h <<<"$(rect_of "$1")"
  echo "$((x + w / 2)) $((y + h / 2))"
}

# wait_text KEY PATTERN: until the text beside KEY matches the extended regular expression.
wait_text() {
  wait_until "geometry_line $(printf '%q' "$1") | cut -f2 | grep -Eq $(printf '%q' "$2")" \
    "\"$1\" to read /$2/"
}

# --- hands ---------------------------------------------------------------------------------------

# Moves the pointer there in a few steps, as a hand does, so hover and drag thresholds see it.
move_to() {
  local x=$1 y=$2 from_x from_y
  eval "$(xdotool getmouselocation --shell 2>/dev/null | grep -E '^(X|Y)=')"
  from_x=${X:-0}
  from_y=${Y:-0}
  for step in 1 2 3 4; do
    xdotool mousemove $((from_x + (x - from_x) * step / 4)) $((from_y + (y - from_y) * step / 4))
  done
}

click_at() {
  move_to "$1" "$2"
  xdotool click "${3:-1}"
}

# click KEY: the left button in the middle of what the hook calls KEY.
click() {
  wait_until "geometry_line $(printf '%q' "$1") | cut -f3 | grep -q '^enabled'" "\"$1\" enabled"
  # shellcheck disable=SC2046
  click_at $(centre_of "$1") "${2:-1}"
}

# Moves the pointer with a button held, in steps slow enough for drag and drop to follow.
drag_path() {
  local x1=$1 y1=$2 x2=$3 y2=$4
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((x1 + (x2 - x1) * step / 10)) $((y1 + (y2 - y1) * step / 10))
    sleep 0.02
  done
}

# drag X1 Y1 [XW YW]... X2 Y2: press, move in steps (through the waypoints), release.
drag() {
  local x1=$1 y1=$2
  shift 2
  move_to "$x1" "$y1"
  xdotool mousedown 1
  while [ $# -ge 2 ]; do
    drag_path "$x1" "$y1" "$1" "$2"
    x1=$1 y1=$2
    shift 2
  done
  local x2=$x1 y2=$y1 released
  # The last position once more, so a drag-and-drop target sees the pointer settle over it.
  xdotool mousemove "$x2" "$y2"
  sleep 0.05
  xdotool mousemove "$x2" "$y2"
  released=$(text_of releases)
  xdotool mouseup 1
  # What the moves did on the way is not the end of it: wait for the release to be handled.
  # (Drag and drop ends in the drag's own loop; its caller waits for the drop's effect.)
  if [ -z "${DROPPING:-}" ]; then
    wait_until "[ \"\$(text_of releases)\" != $released ]" "the mouse release to be handled"
  fi
}

# drag_and_drop X1 Y1 ... X2 Y2: a drag that ends in a drop; the caller waits for what it does.
drag_and_drop() { DROPPING=1 drag "$@"; }
# drag_window TITLE DX DY: the window dragged by its title bar, which the window manager handles.
drag_window() {
  local id top x y w
  wait_until "xdotool search --onlyvisible --name $(printf '%q' "^$1\$") >/dev/null 2>&1" \
    "the window \"$1\""
  id=$(xdotool search --onlyvisible --name "^$1\$" | head -1)
  # Its title bar is there once the window manager has framed it.
  wait_until "xprop -id $id _NET_FRAME_EXTENTS 2>/dev/null | grep -q =" "a frame round \"$1\""
  top=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= *//' | cut -d, -f3 | tr -d ' ')
  x=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { print $NF }')
  y=$(xwininfo -id "$id" | awk '/Absolute upper-left Y/ { print $NF }')
  w=$(xwininfo -id "$id" | awk '/Width:/ { print $NF }')
  DROPPING=1 drag $((x + w / 2)) $((y - top / 2)) $((x + w / 2 + $2)) $((y - top / 2 + $3))
}

key() { xdotool key --clearmodifiers "$@"; }
type_text() { xdotool type --delay 2 -- "$1"; }

# menu TOP ITEM: opens the menu-bar menu and clicks its item (texts without ampersands; ITEM may
# be the start of the text, as keys stand after it).
menu() {
  click "menubar:$1"
  local item
  wait_until "keys_matching '^menu:$2' | grep -q ." "menu item \"$2\""
  item=$(keys_matching "^menu:$2" | head -1)
  # Straight down into the menu first: crossing the next title of the menu bar would open its
  # menu instead.
  local x y ix iy
  eval "$(xdotool getmouselocation --shell 2>/dev/null | grep -E '^(X|Y)=')"
  read -r ix iy <<<"$(centre_of "$item")"
  move_to "$X" "$iy"
  click "$item"
}

# choose COMBO TEXT: opens the combo box named COMBO and clicks its item TEXT. On a busy machine
# the list can open under the pointer before the button is up and close at once; a hand clicks
# again.
choose() {
  local item="item:QComboBoxListView:$2" attempt
  for attempt in 1 2 3; do
    click "$1"
    poll "has_key $(printf '%q' "$item")" 5 && break
  done
  click "$item"
  wait_gone "$item"
}

# Waits for the top-level window titled TITLE.
wait_window() { wait_key "window:$1"; }

# answer_file_dialog PATH [TITLE]: the program's file dialog, a path typed in its name field.
answer_file_dialog() {
  wait_key QFileDialog
  if [ -n "${2:-}" ]; then wait_window "$2"; fi
  wait_key fileNameEdit
  click fileNameEdit
  key ctrl+a
  type_text "$1"
  wait_until "[[ \"\$(text_of fileNameEdit)\" == *$(printf '%q' "$(basename "$1")") ]]" \
    "the name typed in the file dialog"
  key Return
  wait_gone QFileDialog
}

# The text of the message box on screen.
message_text() { text_of qt_msgbox_label; }

# --- what the screen shows ------------------------------------------------------------------------
CONVERT=$(command -v convert-im6.q16 || command -v convert)

# shot NAME: a screenshot of the whole screen as OUT/NAME.png; gives its path.
shot() {
  local path=$OUT/$1.png
  import -window root "$path"
  echo "$path"
}

# pixel PNG X Y: "R G B" of a screenshot's pixel.
pixel() {
  "$CONVERT" "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)] %[fx:int(255*p{'"$2"','"$3"'}.g)] %[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}

# --- documents -----------------------------------------------------------------------------------

# new_document NAME [PRINTER [ORIENTATION [PAPER]]]: File > New, the dialog answered.
new_document() {
  menu File New
  wait_key 1013
  click 1013
  key ctrl+a
  type_text "$1"
  if [ -n "${2:-}" ]; then choose 1000 "$2"; fi
  if [ "${3:-}" = landscape ]; then click 1005; fi
  if [ -n "${4:-}" ]; then choose 1002 "$4"; fi
  click button:OK
  wait_gone 1013
  wait_text page "^$1[. ]"
}

# card_pictures: WORK/card.jpg, a template of a 4x6 page's shape, and WORK/mask.png with one hole
# (page pixels 100,100 to 800,1100 of a 1632 x 2448 page).
card_pictures() {
  "$CONVERT" -size 408x612 gradient:'#d04040'-'#4040d0' "$WORK/card.jpg"
  "$CONVERT" -size 408x612 xc:white -fill black -draw 'rectangle 25,25 199,274' "$WORK/mask.png"
}

# make_card FILE PRINTER PAPER: a template with those pictures and a frame over the hole, saved
# by the command-line tool as the editor saves it.
make_card() {
  "$BIN/lumo" make "$1" --printer "$2" --paper "$3" --template "$WORK/card.jpg" \
    --mask "$WORK/mask.png" --frame A:100,100,800,1100 >/dev/null || fail "lumo make $1"
}

# --- files ---------------------------------------------------------------------------------------

wait_file() { wait_until "[ -s $(printf '%q' "$1") ]" "file $1" "${2:-$WAIT_LIMIT}"; }

# The JSON the command-line tool prints for a template or page-layout file.
info_json() { "$BIN/lumo" info "$1" --json; }

# json_get EXPR: a value of the JSON on standard input, EXPR in Python (d is the document).
json_get() { python3 -c 'import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1]))' "$1"; }


#!/bin/bash
# Kills a send with SIGKILL at random moments, the client (`lumo transfer --send`) or the printer
# emulator in turn, and checks that the printer then holds exactly its old set or exactly the new
# one (after the emulator has started again), that no staged or temporary entry is left in its
# storage, and that the next session removes the download folder a killed client left.
#
# Usage: kill_sweep.sh BIN_DIR [ROUNDS [PARALLEL]]    (BIN_DIR holds lumo, lumo-printer-sim and
# the sample photos). The test suite runs a short sweep; run it by hand with more rounds, e.g.
#   tests/transfer/kill_sweep.sh build/bin 400 16
set -u
bin=$(cd "${1:?BIN_DIR}" && pwd)
rounds=${2:-24}
parallel=${3:-12}
work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-kill-sweep-XXXXXX")
cleanup() {
  local pids
  pids=$(jobs -p)
  [ -n "$pids" ] && kill -9 $pids 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

for picture in LA1 LB1 PC1; do
  "$bin/lumo" make "$work/$picture.w4a" --printer 0 --paper 0 --template "$bin/$picture.jpg" \
    --mask "$bin/LA2.jpg" --frame A:100,100,500,400 >/dev/null || exit 2
done
a=$work/LA1.w4a b=$work/LB1.w4a c=$work/PC1.w4a

# The printer's files, name and checksum, one a line; the emulator's dot entries apart.
state_of() {
  (cd "$1" && for f in $(ls -A | grep -v '^\.' | sort); do echo "$f $(cksum <"$f")"; done)
}
mkdir -p "$work/old" "$work/new"
cp "$a" "$work/old/01.w4a"; cp "$b" "$work/old/02.w4a"; echo notes >"$work/old/notes.txt"
cp "$c" "$work/new/01.w4a"; cp "$b" "$work/new/02.w4a"; echo notes >"$work/new/notes.txt"
old=$(state_of "$work/old")
new=$(state_of "$work/new")

wait_for_socket() {
  for _ in $(seq 300); do [ -S "$1" ] && return 0; sleep 0.01; done
  return 1
}

start_printer() {  # folder
  "$bin/lumo-printer-sim" --storage "$1/storage" --socket "$1/p.sock" --commit-step-delay 15 \
    >/dev/null 2>>"$1/printer.log" &
  echo $!
}

one_round() {  # number, who (client or printer), delay in ms
  local d=$work/round$1 who=$2 delay=$3
  mkdir -p "$d/storage" "$d/config/Vexa" "$d/tmp"
  cp "$work/old/"* "$d/storage/"
  printf '[Printers]\n1\\name=Sweep\n1\\driver=Vexa KX-R900\n1\\socket=%s\n1\\timeout=2000\nsize=1\n' \
    "$d/p.sock" >"$d/config/Vexa/Nalo Maruvel Deluxe.conf"
  local printer client
  printer=$(start_printer "$d")
  wait_for_socket "$d/p.sock" || { echo "round $1: no printer"; return 1; }
  XDG_CONFIG_HOME=$d/config TMPDIR=$d/tmp "$bin/lumo" transfer Sweep --delete 01.w4a \
    --add "$c" --send >"$d/client.out" 2>&1 &
  client=$!
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  if [ "$who" = client ]; then kill -9 "$client" 2>/dev/null; else kill -9 "$printer" 2>/dev/null; fi
  wait "$client" 2>/dev/null
  kill -9 "$printer" 2>/dev/null
  wait "$printer" 2>/dev/null
  rm -f "$d/p.sock"
  # The emulator finishes or forgets the interrupted send when it starts again.
  printer=$(start_printer "$d")
  wait_for_socket "$d/p.sock" || { echo "round $1: the printer does not start again"; return 1; }
  local now outcome=bad
  now=$(state_of "$d/storage")
  [ "$now" = "$old" ] && outcome=old
  [ "$now" = "$new" ] && outcome=new
  local stray
  stray=$(ls -A "$d/storage" | grep -v -e '^\.generation$' -e '^[^.]' | tr '\n' ' ')
  [ -n "$stray" ] && outcome="bad (left: $stray)"
  # The next session removes what a killed one left in the temporary folder.
  XDG_CONFIG_HOME=$d/config TMPDIR=$d/tmp "$bin/lumo" transfer Sweep >/dev/null 2>&1
  if [ -n "$(ls -A "$d/tmp")" ]; then outcome="bad (download folder left)"; fi
  kill "$printer" 2>/dev/null
  wait "$printer" 2>/dev/null
  echo "round $1 $who ${delay}ms: $outcome"
  if [ "${outcome%% *}" = bad ]; then
    {
      echo "  printer holds:"; echo "$now" | sed 's/^/    /'
      echo "  client said:"; sed 's/^/    /' "$d/client.out"
      echo "  printer said:"; sed 's/^/    /' "$d/printer.log"
    } 2>/dev/null
    return 1
  fi
}

# One send without a kill gives the length of a run, so that the kills fall inside it.
one_round_length() {
  local d=$work/measure
  mkdir -p "$d/storage" "$d/config/Vexa" "$d/tmp"
  cp "$work/old/"* "$d/storage/"
  printf '[Printers]\n1\\name=Sweep\n1\\driver=Vexa KX-R900\n1\\socket=%s\nsize=1\n' "$d/p.sock" \
    >"$d/config/Vexa/Nalo Maruvel Deluxe.conf"
  local printer start end
  printer=$(start_printer "$d")
  wait_for_socket "$d/p.sock" || return 1
  start=$(date +%s%3N)
  XDG_CONFIG_HOME=$d/config TMPDIR=$d/tmp "$bin/lumo" transfer Sweep --delete 01.w4a \
    --add "$c" --send >/dev/null 2>&1
  end=$(date +%s%3N)
  kill "$printer"
  wait "$printer" 2>/dev/null
  [ "$(state_of "$d/storage")" = "$new" ] || { echo "a send without a kill failed" >&2; return 1; }
  echo $((end - start))
}
length=$(one_round_length) || exit 2
echo "a send takes ${length} ms"

failed=0
results=$work/results
for ((start = 0; start < rounds; start += parallel)); do
  for ((i = start; i < start + parallel && i < rounds; ++i)); do
    if ((i % 2 == 0)); then who=client; else who=printer; fi
    # Half over the whole run, half over its last 400 ms: the writes and the commit.
    if ((i % 4 < 2)); then
      delay=$((RANDOM % (length + 50)))
    else
      delay=$((length - 400 + RANDOM % 450))
      ((delay < 0)) && delay=0
    fi
    one_round "$i" "$who" "$delay" >>"$results" &
  done
  for job in $(jobs -p); do wait "$job" || failed=1; done
done
sort -V "$results" | grep -v '^ '
grep -A1000 ': bad' "$results" | head -60
echo "old set: $(grep -c ': old$' "$results"), new set: $(grep -c ': new$' "$results"), bad: $(grep -c ': bad' "$results")"
[ "$failed" = 0 ] && ! grep -q ': bad' "$results"

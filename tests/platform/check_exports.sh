#!/bin/sh
# Fails when MEMBER of the static library ARCHIVE defines a global symbol other than the NAMES
# given (qualified, without parameters): a source file's helpers belong in its anonymous namespace.
# Weak definitions (inline functions and templates from headers) do not count.
# Usage: check_exports.sh ARCHIVE MEMBER NAME...
set -eu
archive=$1
member=$2
shift 2
symbols=$(nm -g --defined-only -C "$archive" | awk -v member="$member:" '
  /^[^ ]+:$/ { current = $1; next }
  current == member && NF >= 3 && $2 ~ /^[BDGRST]$/ {
    name = $0
    sub(/^[0-9a-fA-F]+ [A-Za-z] /, "", name)
    sub(/\(.*/, "", name)
    if (name !~ /^__odr_asan/) print name
  }')
if [ -z "$symbols" ]; then
  echo "$member: no global definitions found in $archive" >&2
  exit 1
fi
status=0
for symbol in $symbols; do
  allowed=no
  for name in "$@"; do
    if [ "$symbol" = "$name" ]; then allowed=yes; fi
  done
  if [ $allowed = no ]; then
    echo "$member exports $symbol, which is not part of its interface" >&2
    status=1
  fi
done
exit $status

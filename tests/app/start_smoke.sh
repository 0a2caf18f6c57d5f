#!/bin/sh
# The program starts on an empty program folder and stays up at its first question: the wiring of
# its menus and screens runs before the start-up has opened the data folder, and must not reach it.
# Usage: start_smoke.sh PROGRAM
set -u
program="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/quenta-start.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
# The program's folder is the one its executable stands in.
ln "$program" "$work/quenta" 2>/dev/null || cp "$program" "$work/quenta" || exit 1
mkdir "$work/home"
cd "$work" || exit 1
# Its own TMPDIR holds its single-instance socket: a program the same user runs elsewhere
# (another test run, say) is not taken for this one.
HOME="$work/home" TMPDIR="$work" QT_QPA_PLATFORM=offscreen timeout -s KILL 20 ./quenta >"$work/out.log" 2>&1
status=$?
if grep -q -e "runtime error" -e "ERROR: AddressSanitizer" "$work/out.log"; then
  cat "$work/out.log"
  exit 1
fi
if [ "$status" -ne 137 ]; then
  echo "the program ended by itself with status $status:"
  cat "$work/out.log"
  exit 1
fi
exit 0

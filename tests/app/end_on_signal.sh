#!/bin/sh
# A logout's SIGTERM (and SIGINT, SIGHUP) ends the program as "Iesire" does, without its
# questions: status 0, "Inchidere Program." in the audit log, nothing left holding the folder.
# Usage: end_on_signal.sh PROGRAM
set -u
program="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/quenta-end.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failed=0

log_holds() { # text: the audit log of the round's data folder holds it
  for f in "$round"/Data/[Ll][Oo][Gg].[Dd][Bb][Ff]; do
    [ -f "$f" ] && grep -q -a -F "$1" "$f" && return 0
  done
  return 1
}

for signal in TERM INT HUP; do
  round="$work/$signal"
  mkdir -p "$round/home"
  ln "$program" "$round/quenta" 2>/dev/null || cp "$program" "$round/quenta" || exit 1
  # Its own TMPDIR holds its single-instance socket: a program the same user runs elsewhere
  # (another test run, say) is not taken for this one.
  (cd "$round" && HOME="$round/home" TMPDIR="$round" QT_QPA_PLATFORM=offscreen exec ./quenta >"$round/out.log" 2>&1) &
  pid=$!
  waited=0
  until log_holds "Pornire program"; do
    sleep 0.2
    waited=$((waited + 1))
    if [ $waited -ge 300 ]; then
      echo "SIG$signal: the program did not reach its menu"; cat "$round/out.log"
      kill -KILL $pid 2>/dev/null; failed=1; continue 2
    fi
  done
  kill -s "$signal" $pid
  waited=0
  while kill -0 $pid 2>/dev/null; do
    sleep 0.2
    waited=$((waited + 1))
    if [ $waited -ge 150 ]; then
      echo "SIG$signal: the program did not end"; kill -KILL $pid; failed=1; break
    fi
  done
  wait $pid
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "SIG$signal: the program ended with status $status"; cat "$round/out.log"; failed=1
  fi
  if ! log_holds "Inchidere Program."; then
    echo "SIG$signal: no \"Inchidere Program.\" in the audit log"; failed=1
  fi
  if grep -q -e "runtime error" -e "ERROR: AddressSanitizer" -e "LeakSanitizer" "$round/out.log"; then
    echo "SIG$signal: sanitizer report:"; cat "$round/out.log"; failed=1
  fi
done
exit $failed

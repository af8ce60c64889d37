#!/usr/bin/env bash
# Starts the real program with its preset folder taken by a file: the fatal
# box comes up instead of the main window, and closing it ends the program
# with a non-zero code. Run under a private X server with a temporary home.
# Usage: fatal_talvane.sh <talvane> <x11_close_window>
set -u
talvane=$1
close_window=$2
storage="${XDG_DATA_HOME:?}/Ostrova/Talvane"
mkdir -p "$storage"
: >"$storage/presets"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

"$talvane" >"$out" 2>&1 &
pid=$!

fail() {
  echo "FAIL: $1"
  kill "$pid" 2>/dev/null
  cat "$out"
  exit 1
}

wid=$(timeout 180 xdotool search --sync --onlyvisible --name '^Fatal Error!' | head -n 1)
[ -n "$wid" ] || fail "no fatal box appeared"
if xdotool search --onlyvisible --name '^Talvane$' >/dev/null 2>&1; then
  fail "the main window was shown"
fi
"$close_window" "$wid" || fail "could not close the box"

status=124
for _ in $(seq 1 1800); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    status=$?
    break
  fi
  sleep 0.1
done
[ "$status" != 124 ] || fail "still running 180 s after the box was closed"
[ "$status" != 0 ] || fail "exit code 0"
[ -f "$storage/presets" ] || fail "the file in the preset folder's place is gone"
echo "PASS: fatal box shown, no main window, exit code $status"

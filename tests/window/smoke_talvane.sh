#!/usr/bin/env bash
# Starts the real program on the X server of the test, waits for its window,
# closes it as a window manager would and checks for a clean, quiet exit.
# Usage: smoke_talvane.sh <talvane> <x11_close_window>
set -u
talvane=$1
close_window=$2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

"$talvane" >"$out" 2>"$err" &
pid=$!

wid=$(timeout 180 xdotool search --sync --onlyvisible --name '^Talvane$' | head -n 1)
if [ -z "$wid" ]; then
  echo "FAIL: no visible Talvane window appeared"
  kill "$pid" 2>/dev/null
  cat "$out" "$err"
  exit 1
fi
# Let the event loop settle before the close request.
sleep 1
"$close_window" "$wid" || { echo "FAIL: could not send WM_DELETE_WINDOW"; kill "$pid"; exit 1; }

status=124
for _ in $(seq 1 1800); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    status=$?
    break
  fi
  sleep 0.1
done
if [ "$status" = 124 ]; then
  echo "FAIL: still running 180 s after the close request"
  kill "$pid" 2>/dev/null
fi

echo "--- standard output"; cat "$out"
echo "--- standard error"; cat "$err"
if [ "$status" != 0 ]; then
  echo "FAIL: exit code $status"
  exit 1
fi
if grep -q -E '^(Critical|Fatal): ' "$out" "$err"; then
  echo "FAIL: a Critical or Fatal message was printed"
  exit 1
fi
echo "PASS"

#!/usr/bin/env bash
# Starts the real program on the X server of the test, loads a large photo
# through the load dialog and asks the window to close (as a window manager
# does, or with Ctrl+Q) while the photo's thumbnail is being made. The process
# must end with exit code 0 within a bound and leave no ExifTool behind.
# Usage: close_while_thumbnailing_talvane.sh <talvane> <x11_close_window> <make_test_photo> <window_widget_point>
set -u
talvane=$1
close_window=$2
make_photo=$3
widget_point=$4
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
end_program() {
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
}

"$make_photo" "$work/photo_75mp.jpg" 10000 7500 || { echo "FAIL: cannot make the 75 MP photo"; exit 1; }
"$make_photo" "$work/photo_24mp.jpg" 6000 4000 || { echo "FAIL: cannot make the 24 MP photo"; exit 1; }
# The helper's last line is the point; the window may print before it.
load_button=$("$widget_point" button_load_images | tail -n 1) || { echo "FAIL: no load button"; exit 1; }

# run_round <photo> <close|ctrl+q>
run_round() {
  local photo=$1 request=$2
  local out=$work/out err=$work/err
  echo "=== $(basename "$photo"), $request"
  "$talvane" >"$out" 2>"$err" &
  pid=$!
  local wid
  wid=$(timeout 180 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  if [ -z "$wid" ]; then
    fail "no visible window appeared"
    end_program
    return
  fi
  sleep 1
  # shellcheck disable=SC2086
  xdotool mousemove --window "$wid" $load_button click 1
  local dialog
  dialog=$(timeout 180 xdotool search --sync --onlyvisible --name '^Select files to rename' 2>/dev/null | head -n 1)
  if [ -z "$dialog" ]; then
    fail "the load dialog did not open"
    end_program
    return
  fi
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 1 "$photo"
  xdotool key Return
  # The dialog goes once it has taken the photo; the loading starts then.
  local gone=0
  for _ in $(seq 1 3600); do
    if [ -z "$(xdotool search --onlyvisible --name '^Select files to rename' 2>/dev/null)" ]; then
      gone=1
      break
    fi
    sleep 0.05
  done
  if [ "$gone" = 0 ]; then
    fail "the load dialog did not take the photo"
    end_program
    return
  fi
  if [ "$request" = close ]; then
    "$close_window" "$wid" || fail "could not send WM_DELETE_WINDOW"
  else
    xdotool windowfocus "$wid" 2>/dev/null
    xdotool key ctrl+q
  fi

  # ExifTool is the program's only child; remember every one seen.
  local children="" status=124 windows_seen=0
  for _ in $(seq 1 1800); do
    children="$children $(pgrep -P "$pid" 2>/dev/null | tr '\n' ' ')"
    local shown
    shown=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
    [ "$shown" -gt "$windows_seen" ] && windows_seen=$shown
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      status=$?
      break
    fi
    sleep 0.1
  done
  if [ "$status" = 124 ]; then
    fail "still running 180 s after the close request"
    end_program
  elif [ "$status" != 0 ]; then
    fail "exit code $status"
  fi
  pid=
  for child in $children; do
    local state
    state=$(ps -o stat= -p "$child" 2>/dev/null)
    case "$state" in
      "" | Z*) ;;
      *) fail "ExifTool (process $child) still runs"; kill -9 "$child" 2>/dev/null ;;
    esac
  done
  echo "windows shown at once while closing: $windows_seen"
  grep -q "Loading EXIF information of 1 files" "$out" || fail "the photo was not loaded"
  if grep -q -E '^(Critical|Fatal): ' "$out" "$err"; then
    fail "a Critical or Fatal message was printed"
    cat "$out" "$err"
  fi
}

run_round "$work/photo_75mp.jpg" close
run_round "$work/photo_75mp.jpg" ctrl+q
run_round "$work/photo_24mp.jpg" close

if [ "$failures" != 0 ]; then
  echo "FAIL: $failures failures"
  exit 1
fi
echo "PASS"

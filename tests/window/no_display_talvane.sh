#!/usr/bin/env bash
# Starts the real program where no display can be reached: a line saying that
# it needs a graphical session is printed, then Qt's message that no platform
# plugin could be initialised, and the program ends with a non-zero exit code,
# not by a signal. Run with a temporary home.
# Usage: no_display_talvane.sh <talvane>
set -u
talvane=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
failed=0
display_line='Talvane needs a graphical session (X11): DISPLAY is not set or cannot be reached.'

# <label> <QT_QPA_PLATFORM value, or - for unset>
run() {
  local label=$1 platform=$2 status
  if [ "$platform" = - ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 180 "$talvane" >"$out" 2>&1
  else
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM="$platform" timeout 180 "$talvane" >"$out" 2>&1
  fi
  status=$?
  local problem=
  if [ "$status" = 124 ]; then
    problem="still running after 180 s"
  elif [ "$status" = 0 ]; then
    problem="exit code 0"
  elif [ "$status" -ge 128 ]; then
    problem="ended by signal $((status - 128))"
  elif ! grep -q '^Fatal: .*no Qt platform plugin could be initialized' "$out"; then
    problem="Qt's message was not printed"
  elif [ "$(grep -B1 '^Fatal: ' "$out" | head -n 1)" != "$display_line" ]; then
    problem="the line before Qt's message does not say that a display is needed"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL ($label): $problem (exit code $status)"
    cat "$out"
    failed=1
  else
    echo "PASS ($label): message printed, exit code $status"
  fi
}

run "platform not set" -
run "xcb" xcb
exit "$failed"

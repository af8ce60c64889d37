#!/usr/bin/env bash
# Runs one test with a HOME and XDG folders of its own, so no test touches the
# user's settings or presets; with --xvfb, under a private X server.
set -u
xvfb=0
if [ "${1:-}" = "--xvfb" ]; then xvfb=1; shift; fi
home=$(mktemp -d "${TMPDIR:-/tmp}/talvane-test.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
export XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
mkdir -p "$home/Desktop" "$home/Pictures"
if [ "$xvfb" = 1 ]; then
  export QT_QPA_PLATFORM=xcb
  xvfb-run -a -s "-screen 0 1600x1000x24" "$@"
else
  "$@"
fi

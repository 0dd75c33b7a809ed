#!/usr/bin/env bash
# Runs a command at a virtual X display of its own (Xvfb, 1280x1024x24, on a
# free display number), which ends with it: a test executable that plays a
# user at the display (pointer, focus, what is on the screen) then shares
# it with nobody and runs beside the other such executables instead of one
# at a time. Without Xvfb it runs at no display (such tests skip and say
# why) rather than share one.
set -uo pipefail
if ! command -v Xvfb >/dev/null; then
  unset DISPLAY
  exec "$@"
fi
source "$(dirname "$0")/xvfb.sh"
if ! start_xvfb 1280x1024x24; then
  echo "with-own-display.sh: cannot run $1" >&2
  exit 1
fi
export DISPLAY=$xvfb_display
"$@"
status=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit "$status"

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
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
server=$!
# Xvfb writes the number once it takes connections.
for _ in $(seq 100); do
  [ -s "$number_file" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$number_file" ]; then
  rm -f "$number_file"
  kill "$server" 2>/dev/null
  echo "with-own-display.sh: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$number_file")"
rm -f "$number_file"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"

# Starts a virtual X display (Xvfb on a free display number), sourced by
# ./test.sh and scripts/with-own-display.sh.
#
#   start_xvfb SIZE    e.g. 1280x1024x24; on success sets xvfb_pid and
#                      xvfb_display (":N"); on failure says why on standard
#                      error and returns 1
#
# Xvfb writes its number once it takes connections, which on a slow, busy
# machine can take many seconds: it is waited for as long as the server
# lives, up to KESTRUNE_XVFB_WAIT seconds (120 by default). A server that
# ends before it is ready (two servers taking one free number at once) is
# started again, up to three times.

start_xvfb() {
  local size=$1 attempt number_file deadline why=""
  xvfb_pid=""
  xvfb_display=""
  if ! command -v Xvfb >/dev/null; then
    echo "no virtual display: Xvfb is not installed (Debian package xvfb)" >&2
    return 1
  fi
  for attempt in 1 2 3; do
    number_file=$(mktemp)
    # -noreset: a server resets when its last client leaves, turning
    # connections away meanwhile.
    Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    deadline=$((SECONDS + ${KESTRUNE_XVFB_WAIT:-120}))
    while [ ! -s "$number_file" ] && kill -0 "$xvfb_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
      sleep 0.1
    done
    if [ -s "$number_file" ]; then
      xvfb_display=":$(head -n1 "$number_file")"
      rm -f "$number_file"
      return 0
    fi
    rm -f "$number_file"
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      kill "$xvfb_pid" 2>/dev/null
      wait "$xvfb_pid" 2>/dev/null
      why="Xvfb did not take connections within ${KESTRUNE_XVFB_WAIT:-120} s"
      break
    fi
    wait "$xvfb_pid" 2>/dev/null
    why="Xvfb ended before it took connections ($attempt times)"
  done
  xvfb_pid=""
  echo "no virtual display: $why" >&2
  return 1
}

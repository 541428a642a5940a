#!/usr/bin/env bash
# tuk_window_test.sh TUK X11_TOOL SCENARIO, run inside with_xvfb.sh on a
# 1024 x 768 screen, in a directory without the demo's data files. The video
# set-up makes the window "tuk" cover the screen from start-up on; with no
# pictures the scenes show only the grey half, the black divider and the
# white half. Scenarios:
#   shows  the window covers the screen showing the scenes; Alt+1 puts it back
#          centred at its opening size on the screen's background; Escape
#          ends it with 0
#   close  a close request ends it with 0
#   zoom   Alt+1, Alt+2, Alt+4 and Alt+1 size and centre it; other keys do nothing
set -euo pipefail
tuk=$1
x11_tool=$2
scenario=$3

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Polls `command` until its output is `expected` (about 5 s at most).
wait_for() {
  local expected=$1 output=""
  shift
  for _ in $(seq 100); do
    output=$("$@" 2>/dev/null || true)
    [ "$output" = "$expected" ] && return 0
    sleep 0.05
  done
  fail "$* gave '$output', expected '$expected'"
}

geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "$X,$Y ${WIDTH}x$HEIGHT"
}

# Waits (about 5 s at most) for the demo to end with status 0.
expect_clean_exit() {
  for _ in $(seq 100); do
    kill -0 "$tuk_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$tuk_pid" 2>/dev/null && fail "$1: tuk still running"
  local status=0
  wait "$tuk_pid" || status=$?
  tuk_pid=""
  [ "$status" = 0 ] || fail "$1: tuk ended with status $status"
}

background=$("$x11_tool" root 336699)

"$tuk" &
tuk_pid=$!
trap '[ -n "$tuk_pid" ] && kill "$tuk_pid" 2>/dev/null; true' EXIT

# Polled rather than --sync: xdotool gives up when a window it looks at goes
# away meanwhile, as the ones SDL opens and closes while it starts do.
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^tuk$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || fail "no window named tuk"
xdotool windowfocus --sync "$window"

# 512 x 384 on 1024 x 768: centred at ((1024 - 512) >> 1, (768 - 384) >> 1).
OPENING="256,192 512x384"
FULL_SCREEN="0,0 1024x768"
wait_for "$FULL_SCREEN" geometry

case $scenario in
  shows)
    # Grey 128 and black read the same at depths 24 and 16.
    wait_for 808080 "$x11_tool" colour 0 0 500 768
    wait_for 000000 "$x11_tool" colour 512 0 2 768
    xdotool key alt+1
    wait_for "$OPENING" geometry
    wait_for 808080 "$x11_tool" colour 256 192 250 384
    wait_for 000000 "$x11_tool" colour 512 192 1 384
    [ "$("$x11_tool" colour 0 0 1024 192)" = "$background" ] || fail "the area above the window changed"
    xdotool key Escape
    expect_clean_exit Escape
    ;;
  close)
    "$x11_tool" close "$window"
    expect_clean_exit "close request"
    ;;
  zoom)
    # The zoom sizes still hold after the video set-up's full screen.
    xdotool key alt+1
    wait_for "$OPENING" geometry
    xdotool key alt+2
    wait_for "0,0 1024x768" geometry
    xdotool key alt+4
    wait_for "-512,-384 2048x1536" geometry
    xdotool key alt+1
    wait_for "$OPENING" geometry
    # Other keys, then Alt+2: keys are handled in order, so once the window
    # is full screen the others have been handled too. A move they made
    # would be hidden by Alt+2's; the window's changes meanwhile show it.
    # Alt+2 itself may pass through the new size at the old place or the
    # old size at the new place.
    changes=$(mktemp)
    "$x11_tool" configures "$window" >"$changes" &
    watcher_pid=$!
    wait_for ready head -n 1 "$changes"
    xdotool key alt+3 q Return space F1 2 alt+2
    wait_for "$FULL_SCREEN" geometry
    kill "$watcher_pid"
    kill -0 "$tuk_pid" 2>/dev/null || fail "another key ended tuk"
    others=$(tail -n +2 "$changes" | grep -vx -e "$FULL_SCREEN" -e "256,192 1024x768" -e "0,0 512x384" || true)
    rm -f "$changes"
    [ -z "$others" ] || fail "another key moved or sized the window: $others"
    xdotool key Escape
    expect_clean_exit Escape
    ;;
  *)
    fail "unknown scenario $scenario"
    ;;
esac
echo "PASS: $scenario"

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

scratch=$(mktemp -d)
source "$(dirname "$0")/tuk_test_lib.sh"

background=$("$x11_tool" root 336699)

start_tuk "$tuk"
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
    ended_with 0 Escape
    ;;
  close)
    "$x11_tool" close "$window"
    ended_with 0 "close request"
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
    ended_with 0 Escape
    ;;
  *)
    fail "unknown scenario $scenario"
    ;;
esac
echo "PASS: $scenario"

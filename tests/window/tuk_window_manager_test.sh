#!/usr/bin/env bash
# tuk_window_manager_test.sh TUK X11_TOOL SCENARIO, run inside with_xvfb.sh on
# a 1280 x 1024 screen and inside with_window_manager.sh (openbox). tuk runs as
# a copy of its own in an empty directory: with no data set the scenes show the
# grey half, the black divider and the white half. With --windowed the window
# manager frames the window. Scenarios:
#   decorated    framed, its client area 512 x 384 and the framed window
#                centred; dragged by its title bar it moves; resized to
#                800 x 450 the frame fills it; Alt+2 makes it 1024 x 768,
#                centred again
#   keep_aspect  with --keep-aspect, resized to 800 x 450: the picture at
#                600 x 450 between two black bars
#   zoom_fit     --zoom 4 does not fit: the window opens at 1024 x 768, the
#                largest zoom that does, whole on the screen
set -euo pipefail
x11_tool=$(realpath "$2")
scenario=$3
scratch=$(mktemp -d)
source "$(dirname "$0")/tuk_test_lib.sh"
isolate_tuk "$1"
SCREEN_WIDTH=1280
SCREEN_HEIGHT=1024

# The client area's place on the screen and its size (xdotool's position
# of a framed window is off by the frame).
client() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x "," y " " w "x" h }'
}

client_size() { client | cut -d' ' -f2; }

# The frame the window manager draws: left, right, top, bottom.
frame_extents() {
  xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.* = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p'
}

# The client area of a WIDTH x HEIGHT window whose framed window is centred.
centred() {
  local width=$1 height=$2 left right top bottom
  read -r left right top bottom <<<"$extents"
  echo "$(((SCREEN_WIDTH - width - left - right) / 2 + left)),$(((SCREEN_HEIGHT - height - top - bottom) / 2 + top)) ${width}x$height"
}

# Waits until the manager has framed the window, and checks that it did.
framed() {
  wait_for yes bash -c "xprop -id $window _NET_FRAME_EXTENTS | grep -q ' = ' && echo yes"
  extents=$(frame_extents)
  read -r left right top bottom <<<"$extents"
  [ $((left + right + top + bottom)) -gt 0 ] || fail "no frame around the window: $extents"
  for action in MOVE RESIZE; do
    xprop -id "$window" _NET_WM_ALLOWED_ACTIONS | grep -q "_NET_WM_ACTION_$action" ||
      fail "the window manager does not offer $action"
  done
}

# colour X Y WIDTH HEIGHT inside the client area at (x, y).
inside() {
  local x y
  IFS=', ' read -r x y _ <<<"$(client)"
  colour $((x + $1)) $((y + $2)) "$3" "$4"
}

case $scenario in
  decorated)
    start_tuk "$tuk" --windowed
    framed
    opening=$(centred 512 384)
    wait_for "$opening" client
    wait_for 808080 inside 0 0 250 384
    # Dragged by the middle of its title bar, 100 left and 50 up (room to
    # grow: the manager keeps a window it resizes on the screen).
    IFS=', ' read -r x y _ <<<"$opening"
    read -r _ _ top _ <<<"$extents"
    xdotool mousemove $((x + 256)) $((y - top / 2))
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    xdotool mousemove $((x + 236)) $((y - top / 2 - 10))
    sleep 0.3
    xdotool mousemove $((x + 156)) $((y - top / 2 - 50))
    sleep 0.3
    xdotool mouseup 1
    wait_for "$((x - 100)),$((y - 50)) 512x384" client
    # Resized, the frame fills the new size: its 256 grey columns become 400.
    xdotool windowsize "$window" 800 450
    wait_for "$((x - 100)),$((y - 50)) 800x450" client
    wait_for 808080 inside 0 0 398 450
    wait_for 000000 inside 400 0 1 450
    wait_for FFFFFF inside 404 0 396 450
    xdotool windowfocus --sync "$window" key alt+2
    wait_for "$(centred 1024 768)" client
    wait_for 808080 inside 0 0 510 768
    quit_with_escape
    ;;
  keep_aspect)
    start_tuk "$tuk" --windowed --keep-aspect
    framed
    xdotool windowsize "$window" 800 450
    wait_for 800x450 client_size
    # 512 x 384 scaled by 450 / 384 is 600 wide: 100 columns of black each side.
    wait_for 000000 inside 0 0 100 450
    wait_for 808080 inside 100 0 298 450
    wait_for FFFFFF inside 404 0 296 450
    wait_for 000000 inside 700 0 100 450
    quit_with_escape
    ;;
  zoom_fit)
    start_tuk "$tuk" --windowed --zoom 4
    framed
    wait_for "$(centred 1024 768)" client
    IFS=', x' read -r x y width height <<<"$(client)"
    read -r left right top bottom <<<"$extents"
    if ((x - left < 0 || y - top < 0 || x + width + right > SCREEN_WIDTH || y + height + bottom > SCREEN_HEIGHT)); then
      fail "the framed window leaves the screen: $(client), frame $extents"
    fi
    wait_for 808080 inside 0 0 510 768
    quit_with_escape
    ;;
  *)
    fail "unknown scenario $scenario"
    ;;
esac
echo "PASS: $scenario"

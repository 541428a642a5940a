#!/usr/bin/env bash
# tuk_options_test.sh TUK X11_TOOL DATA_DIR SCENARIO, run inside with_xvfb.sh
# on a 1920 x 1080 screen. tuk runs as a copy of its own in an empty working
# directory (so neither the build's data set nor anything beside the binary is
# found), TUK_DATA unset. DATA_DIR holds a complete data set. Scenarios:
#   windowed_zoom  --windowed --zoom 2: the window opens at twice its size,
#                  centred, and stays there with the cursor where it was;
#                  Alt+1 still zooms
#   keep_aspect    --keep-aspect: the full-screen 4:3 frame between black bars
#   mute           --mute opens no audio device (SDL's disk driver writes no
#                  file); the same run without it does
#   no_sound       no sound device (ALSA without one): the show runs, and
#                  standard error holds one line saying so, nothing of ALSA's
#   data_option    --data DATA_DIR: the pictures show, no hint
#   data_env       TUK_DATA=DATA_DIR: the same
#   data_none      no data set anywhere: the one-line hint, a line for each
#                  missing picture, and the show runs; the timedemo says the same
#   timedemo       --timedemo --fps 10: the scenes presented through the
#                  window, the report on standard output, status 0; with
#                  --headless no window, nothing presented; a report that
#                  cannot be written (full, closed, nobody reading) ends with 1
#                  and says so
set -euo pipefail
x11_tool=$(realpath "$2")
data=$(realpath "$3")
scenario=$4
scratch=$(mktemp -d)
source "$(dirname "$0")/tuk_test_lib.sh"
isolate_tuk "$1"

# The 512 x 384 window centred on the screen, and the intro picture's place
# in it: (265, 128), 247 x 256.
WINDOWED="704,348 512x384"
picture() { colour 969 476 247 256; }

case $scenario in
  windowed_zoom)
    xdotool mousemove 1500 900
    start_tuk "$tuk" --windowed --zoom 2
    wait_for "448,156 1024x768" geometry
    # Grey means scene frames are being drawn: the video set-up is long past.
    wait_for 808080 colour 448 156 510 768
    [ "$(geometry)" = "448,156 1024x768" ] || fail "the window moved: $(geometry)"
    [ "$(xdotool getmouselocation | cut -d' ' -f1,2)" = "x:1500 y:900" ] || fail "the cursor moved"
    xdotool windowfocus --sync "$window" key alt+1
    wait_for "$WINDOWED" geometry
    quit_with_escape
    ;;
  keep_aspect)
    start_tuk "$tuk" --keep-aspect
    wait_for "0,0 1920x1080" geometry
    # 512 x 384 scaled by 1080 / 384 is 1440 wide: 240 columns of black each side.
    wait_for 808080 colour 240 0 715 1080
    wait_for FFFFFF colour 965 0 715 1080
    wait_for 000000 colour 0 0 240 1080
    wait_for 000000 colour 1680 0 240 1080
    quit_with_escape
    ;;
  mute)
    for run in muted audible; do
      flags=(--windowed --data "$data")
      [ "$run" = muted ] && flags+=(--mute)
      rm -f "$scratch/audio.raw"
      start_tuk SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/audio.raw" "$tuk" "${flags[@]}"
      wait_for "$WINDOWED" geometry
      wait_for mixed picture
      if [ "$run" = muted ]; then
        sleep 0.5
        [ ! -e "$scratch/audio.raw" ] || fail "--mute opened the audio device"
      else
        wait_for yes bash -c "[ -s '$scratch/audio.raw' ] && echo yes"
      fi
      quit_with_escape
    done
    ;;
  no_sound)
    : >"$scratch/no-devices.conf"
    start_tuk SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$scratch/no-devices.conf" "$tuk" --windowed --data "$data"
    wait_for "$WINDOWED" geometry
    wait_for mixed picture
    [ "$(cat "$scratch/err")" = "tuk: no sound device; the show runs silent" ] ||
      fail "standard error: '$(cat "$scratch/err")'"
    quit_with_escape
    ;;
  data_option | data_env)
    if [ "$scenario" = data_option ]; then
      start_tuk "$tuk" --windowed --data "$data"
    else
      start_tuk TUK_DATA="$data" "$tuk" --windowed
    fi
    wait_for "$WINDOWED" geometry
    wait_for mixed picture
    [ -z "$(own_error_lines)" ] || fail "unexpected: $(own_error_lines)"
    quit_with_escape
    ;;
  data_none)
    start_tuk "$tuk" --windowed
    wait_for "$WINDOWED" geometry
    wait_for 808080 colour 704 348 255 384
    wait_for FFFFFF picture
    expected="tuk: no data set in ./, ./data/; make it with tuk_datagen DIR (tools/datagen) and run tuk --data DIR or set TUK_DATA=DIR
tuk: snow.png: not found or unreadable
tuk: intro.png: not found or unreadable
tuk: scroll.png: not found or unreadable"
    [ "$(own_error_lines)" = "$expected" ] || fail "hint and missing pictures: '$(own_error_lines)'"
    kill -0 "$tuk_pid" || fail "tuk did not keep running"
    quit_with_escape
    # The timedemo gives the same hint, then names each picture of the 100 s.
    timeout 50 "$tuk" --timedemo --headless --fps 1 >/dev/null 2>"$scratch/err" || fail "timedemo: status $?"
    for picture in creds greets card right; do
      expected+=$'\n'"tuk: $picture.png: not found or unreadable"
    done
    [ "$(own_error_lines)" = "$expected" ] || fail "timedemo's hint and missing pictures: '$(own_error_lines)'"
    ;;
  timedemo)
    # The report's shape: frames drawn on the clock, then each step's row.
    report_shape() {
      grep -q "^tuk timedemo: the scenes at 10 frames a second of show time, $1\$" "$scratch/out" || fail "title"
      grep -qx "frames drawn: 1000" "$scratch/out" || fail "frames: $(grep frames "$scratch/out")"
      grep -Eqx "wall time: [0-9]+\.[0-9]{3} s" "$scratch/out" || fail "wall time"
      grep -Eqx "average: [0-9]+\.[0-9] frames a second" "$scratch/out" || fail "average"
      for step in background picture snowfall scroller conversion; do
        grep -Eqx "$step +[0-9]+\.[0-9] +[0-9]+\.[0-9]" "$scratch/out" || fail "no times for $step"
      done
      grep -Eqx "presentation +$2" "$scratch/out" || fail "presentation: $(grep presentation "$scratch/out")"
    }
    timeout 50 "$tuk" --timedemo --fps 10 --data "$data" >"$scratch/out" 2>"$scratch/err" || fail "status $?"
    report_shape "presented through the window" "[0-9]+\.[0-9] +[0-9]+\.[0-9]"
    [ -z "$(own_error_lines)" ] || fail "unexpected: $(own_error_lines)"
    timeout 50 "$tuk" --timedemo --headless --fps 10 --data "$data" >"$scratch/out" 2>"$scratch/err" || fail "status $?"
    report_shape "headless, nothing presented" "- +-"
    [ -z "$(own_error_lines)" ] || fail "unexpected: $(own_error_lines)"
    # A report that cannot be written: a full disk, a closed output, a reader gone.
    headless() { timeout 50 "$tuk" --timedemo --headless --fps 1 --data "$data" 2>"$scratch/err"; }
    for output in full closed pipe; do
      status=0
      case $output in
        full) headless >/dev/full || status=$? ;;
        closed) headless >&- || status=$? ;;
        pipe)
          {
            status=0
            headless || status=$?
            echo "$status" >"$scratch/status"
          } | true
          status=$(cat "$scratch/status")
          ;;
      esac
      case $output in
        full) reason="No space left on device" ;;
        closed) reason="Bad file descriptor" ;;
        pipe) reason="Broken pipe" ;;
      esac
      [ "$status" = 1 ] || fail "report to a $output output: status $status"
      [ "$(own_error_lines)" = "tuk: the timedemo's report could not be written: $reason" ] ||
        fail "report to a $output output: '$(own_error_lines)'"
    done
    ;;
  *)
    fail "unknown scenario $scenario"
    ;;
esac
echo "PASS: $scenario"

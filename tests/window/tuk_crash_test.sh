#!/usr/bin/env bash
# tuk_crash_test.sh TUK X11_TOOL THREAD_SIGNAL DATA_DIR CASE RUNS: crashes a
# live show RUNS times on an Xvfb of its own and expects every run to show
# the crash box, end with status 70 within seconds once the box is answered
# (or its display is gone) and write the crash line once. Cases:
#   main_random   SIGSEGV or SIGFPE to the process (taken by the main thread)
#                 at a random moment: in and out of Xlib calls
#   main_in_xlib  the X server stopped until the main thread waits on it
#                 inside Xlib, the fault then, the server resumed
#   audio         a fault on the sound library's audio thread
#   streaming     a fault on one of GStreamer's streaming threads
#   display_gone  the X server killed while the box is up, after a fault on
#                 the audio thread (which holds the audio lock) or the main
#                 thread by turns: nobody can answer
#   stop_signal   SIGTERM while the box is up
set -euo pipefail

# The main thread waits in a system call (read, poll, recvmsg, ppoll) and has
# for a while: with the server stopped, it waits on the server.
main_waits() {
  for _ in 1 2 3 4; do
    case $(cut -d' ' -f1 "/proc/$tuk_pid/task/$tuk_pid/syscall") in
      0 | 7 | 47 | 271) sleep 0.05 ;;
      *) return 1 ;;
    esac
  done
}

box() { "$x11_tool" find hhahahah; }

one_run() {
  start_tuk "$tuk" --windowed --data "$data"
  case $scenario in
    main_random)
      sleep "0.$((RANDOM % 10))"
      local signals=(SEGV FPE)
      kill -"${signals[run % 2]}" "$tuk_pid"
      ;;
    main_in_xlib)
      kill -STOP "$XVFB_PID"
      wait_until main_waits || fail "the main thread never waited on the stopped server"
      "$thread_signal" "$tuk_pid" main 11
      kill -CONT "$XVFB_PID"
      ;;
    audio) wait_until "$thread_signal" "$tuk_pid" SDLAudio 11 || fail "no audio thread" ;;
    streaming) wait_until "$thread_signal" "$tuk_pid" avidemux 11 || fail "no streaming thread" ;;
    display_gone)
      local threads=(main SDLAudio)
      wait_until "$thread_signal" "$tuk_pid" "${threads[run % 2]}" 11 || fail "no ${threads[run % 2]} thread"
      ;;
    stop_signal) kill -SEGV "$tuk_pid" ;;
  esac

  wait_until box || fail "no crash box"
  case $scenario in
    display_gone) kill -TERM "$XVFB_PID" ;;
    stop_signal) kill -TERM "$tuk_pid" ;;
    *) xdotool windowfocus --sync "$(box)" key Return ;;
  esac
  # The box closes by itself after a minute: the wait's bound is well below it.
  ended_with 70 "the box answered or gone"
  local lines
  lines=$(grep -c '^hhahahah: We are very pleased to see our intro crash$' "$scratch/err" || true)
  [ "$lines" = 1 ] || fail "the crash line $lines times"
}

if [ "${1:-}" = --runs ]; then
  # --runs TUK X11_TOOL THREAD_SIGNAL DATA_DIR CASE FIRST LAST, on the
  # server with_xvfb.sh started.
  tuk=$2 x11_tool=$3 thread_signal=$4 data=$5 scenario=$6
  scratch=$(mktemp -d)
  source "$(dirname "$0")/tuk_test_lib.sh"
  fail() {
    echo "FAIL: $scenario, run $run: $*" >&2
    cat "$scratch/err" >&2
    exit 1
  }
  cleanup() {
    [ -z "$tuk_pid" ] || kill -9 "$tuk_pid" 2>/dev/null || true
    kill -CONT "$XVFB_PID" 2>/dev/null || true # display_gone has ended it
    rm -rf "$scratch"
  }
  trap cleanup EXIT
  cd "$scratch"
  for run in $(seq "$7" "$8"); do
    one_run
  done
  exit 0
fi

here=$(dirname "$(realpath "$0")")
runs=(--runs "$(realpath "$1")" "$(realpath "$2")" "$(realpath "$3")" "$(realpath "$4")" "$5")
SECONDS=0
if [ "$5" = display_gone ]; then
  # Each run ends its server.
  for run in $(seq "$6"); do
    bash "$here/with_xvfb.sh" 24 bash "$0" "${runs[@]}" "$run" "$run"
  done
else
  bash "$here/with_xvfb.sh" 24 bash "$0" "${runs[@]}" 1 "$6"
fi
echo "PASS: $5, $6 runs in $SECONDS s"

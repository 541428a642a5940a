# Helpers for the shell tests that drive tuk on an X server of their own
# (sourced; the caller sets x11_tool). A run's standard error goes to
# $scratch/err.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The tests play no sound and need no sound device: SDL's dummy audio driver
# takes the music unless a test names another driver.
export SDL_AUDIODRIVER=dummy

# Copies the tuk binary $1 into a directory of its own and enters an empty
# working directory, TUK_DATA unset: neither the build's data set nor
# anything beside the binary is found. The copy is $tuk.
isolate_tuk() {
  mkdir "$scratch/program" "$scratch/work"
  cp "$1" "$scratch/program/tuk"
  tuk=$scratch/program/tuk
  cd "$scratch/work"
  unset TUK_DATA
}

# Every wait below ends as soon as what it waits for happens; this bound
# only ends a wait for something that never comes. It is generous, for a
# machine busy with other tests (a window can take seconds to come), and
# below the minute after which tuk's crash box closes by itself.
WAIT_SECONDS=30

# Runs the command (output discarded) until it succeeds, every 50 ms for
# WAIT_SECONDS at most; fails (status 1) when it never does.
wait_until() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# Runs `command` until its output is `expected`, as wait_until.
wait_for() {
  local expected=$1 output="" deadline=$((SECONDS + WAIT_SECONDS))
  shift
  until output=$("$@" 2>/dev/null || true) && [ "$output" = "$expected" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$* gave '$output', expected '$expected'"
    sleep 0.05
  done
}

# Starts tuk in the background (arguments: the command, run through env, so
# VAR=value words may come first) and waits for its window, `window`.
# xdotool's search ends with an X error when a window goes away while it
# looks, as the first window SDL makes may: it looks again.
tuk_pid=""
start_tuk() {
  env "$@" 2>"$scratch/err" &
  tuk_pid=$!
  local deadline=$((SECONDS + WAIT_SECONDS))
  until window=$(xdotool search --onlyvisible --name '^tuk$' 2>/dev/null | head -n 1) && [ -n "$window" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no window named tuk"
    sleep 0.05
  done
}

tuk_gone() { ! kill -0 "$tuk_pid" 2>/dev/null; }

# Waits for tuk to end, then checks its exit status: ended_with STATUS WHAT.
ended_with() {
  wait_until tuk_gone || fail "$2: tuk still running"
  local status=0
  wait "$tuk_pid" || status=$?
  tuk_pid=""
  [ "$status" = "$1" ] || fail "$2: tuk ended with status $status"
}
trap '[ -n "$tuk_pid" ] && kill "$tuk_pid" 2>/dev/null; rm -rf "$scratch"' EXIT

geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "$X,$Y ${WIDTH}x$HEIGHT"
}

colour() { "$x11_tool" colour "$@"; }

# Escape, then the run must end with status 0.
quit_with_escape() {
  xdotool windowfocus --sync "$window" key Escape
  ended_with 0 "Escape"
}

# Fails when FILE holds any of the PATHS (or where their links lead): a
# binary for other machines must not carry this one's source or build tree.
holds_no_path() {
  local file=$1 path
  shift
  while read -r path; do
    ! grep -qF "$path" "$file" || fail "$file holds $path"
  done < <(printf '%s\n' "$@" && realpath "$@")
}

# The lines tuk itself wrote on standard error (libraries add their own).
own_error_lines() { grep '^tuk: ' "$scratch/err" || true; }

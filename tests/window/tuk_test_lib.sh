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

# Polls `command` until its output is `expected` (about 10 s at most).
wait_for() {
  local expected=$1 output=""
  shift
  for _ in $(seq 200); do
    output=$("$@" 2>/dev/null || true)
    [ "$output" = "$expected" ] && return 0
    sleep 0.05
  done
  fail "$* gave '$output', expected '$expected'"
}

# Starts tuk in the background (arguments: the command, run through env, so
# VAR=value words may come first) and waits for its window (about 20 s at
# most). xdotool's search ends with an X error when a window goes away while
# it looks, as the first window SDL makes may: it looks again.
tuk_pid=""
start_tuk() {
  env "$@" 2>"$scratch/err" &
  tuk_pid=$!
  for _ in $(seq 400); do
    window=$(xdotool search --onlyvisible --name '^tuk$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && return 0
    sleep 0.05
  done
  fail "no window named tuk"
}
trap '[ -n "$tuk_pid" ] && kill "$tuk_pid" 2>/dev/null; rm -rf "$scratch"' EXIT

geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "$X,$Y ${WIDTH}x$HEIGHT"
}

colour() { "$x11_tool" colour "$@"; }

# Escape, then the run must end with status 0 (about 10 s at most).
quit_with_escape() {
  xdotool windowfocus --sync "$window" key Escape
  for _ in $(seq 200); do
    kill -0 "$tuk_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$tuk_pid" 2>/dev/null && fail "tuk still running after Escape"
  local status=0
  wait "$tuk_pid" || status=$?
  tuk_pid=""
  [ "$status" = 0 ] || fail "tuk ended with status $status"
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

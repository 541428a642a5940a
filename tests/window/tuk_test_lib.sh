# Helpers for the shell tests that drive tuk on an X server of their own
# (sourced; the caller sets x11_tool). A run's standard error goes to
# $scratch/err.

fail() {
  echo "FAIL: $*" >&2
  exit 1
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
# VAR=value words may come first) and waits for its window.
tuk_pid=""
start_tuk() {
  env "$@" 2>"$scratch/err" &
  tuk_pid=$!
  # Polled rather than --sync: xdotool gives up when a window it looks at goes
  # away meanwhile, as the ones SDL opens and closes while it starts do.
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^tuk$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || fail "no window named tuk"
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

# The lines tuk itself wrote on standard error (libraries add their own).
own_error_lines() { grep '^tuk: ' "$scratch/err" || true; }

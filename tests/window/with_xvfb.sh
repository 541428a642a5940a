#!/usr/bin/env bash
# with_xvfb.sh DEPTH COMMAND...: runs the command against a fresh 1024 x 768
# Xvfb screen of the given depth; with_xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND...
# against a screen of that size. The server picks a free display number
# itself (-displayfd), so runs in parallel never collide; it keeps its state
# when a client leaves (-noreset). Its process id is in XVFB_PID, for tests
# that stop or end it.
set -euo pipefail
screen=$1
shift
case $screen in
  *x*) ;;
  *) screen=1024x768x$screen ;;
esac

scratch=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$scratch"' EXIT

# Ready once it names its display (30 s at most, on a busy machine).
for _ in $(seq 600); do
  grep -q . "$scratch/display" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$scratch/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
grep -q . "$scratch/display" || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$scratch/display")
XVFB_PID=$server
export DISPLAY XVFB_PID
unset WAYLAND_DISPLAY
"$@"

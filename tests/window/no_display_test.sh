#!/usr/bin/env bash
# no_display_test.sh TUK: with no X11 or Wayland server to reach, tuk says why
# in one line on standard error and ends with status 1 within a second.
set -euo pipefail
tuk=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
# A session's own runtime directory, holding no Wayland socket.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$scratch" \
  timeout 1 "$tuk" >"$scratch/out" 2>"$scratch/err" || status=$?

cat "$scratch/err" >&2
[ "$status" = 1 ] || { echo "FAIL: status $status, expected 1" >&2; exit 1; }
[ "$(wc -l <"$scratch/err")" = 1 ] || { echo "FAIL: expected one line on standard error" >&2; exit 1; }
grep -q '^tuk: cannot open the display: .' "$scratch/err" || { echo "FAIL: unexpected message" >&2; exit 1; }
[ ! -s "$scratch/out" ] || { echo "FAIL: output on standard output" >&2; exit 1; }
echo "PASS"

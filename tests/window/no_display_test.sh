#!/usr/bin/env bash
# no_display_test.sh TUK: with no X11 or Wayland server to reach, tuk says
# why in one line on standard error and ends with status 1, in a session with
# a runtime directory (holding no Wayland socket) and without one. The bound
# only catches a hang: a sanitizer build beside other tests can take seconds
# to start.
set -euo pipefail
tuk=$1
limit=60
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for runtime_dir in "$scratch" unset; do
  runtime=(XDG_RUNTIME_DIR="$runtime_dir")
  [ "$runtime_dir" = unset ] && runtime=(-u XDG_RUNTIME_DIR)
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u SDL_VIDEODRIVER "${runtime[@]}" \
    timeout "$limit" "$tuk" >"$scratch/out" 2>"$scratch/err" || status=$?

  cat "$scratch/err" >&2
  what="XDG_RUNTIME_DIR $runtime_dir"
  [ "$status" != 124 ] || { echo "FAIL ($what): still running after $limit s" >&2; exit 1; }
  [ "$status" = 1 ] || { echo "FAIL ($what): status $status, expected 1" >&2; exit 1; }
  [ "$(wc -l <"$scratch/err")" = 1 ] || { echo "FAIL ($what): expected one line on standard error" >&2; exit 1; }
  grep -q '^tuk: cannot open the display: .' "$scratch/err" || { echo "FAIL ($what): unexpected message" >&2; exit 1; }
  [ ! -s "$scratch/out" ] || { echo "FAIL ($what): output on standard output" >&2; exit 1; }
done
echo "PASS"

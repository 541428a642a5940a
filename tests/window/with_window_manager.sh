#!/usr/bin/env bash
# with_window_manager.sh COMMAND...: runs the command, inside with_xvfb.sh,
# under a window manager that frames windows and says how (openbox).
set -euo pipefail
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null; wait "$manager" 2>/dev/null' EXIT
# Ready once it names its check window on the root window (30 s at most).
ready=false
for _ in $(seq 600); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    ready=true
    break
  fi
  sleep 0.05
done
$ready || { echo "openbox did not start" >&2; exit 1; }
"$@"

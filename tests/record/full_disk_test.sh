#!/usr/bin/env bash
# full_disk_test.sh TUK DATA_DIR: tuk --still and --record writing to a disk
# that fills up on the way (a 64 KiB tmpfs, mounted in a user and mount
# namespace of the test's own, so no privilege is needed), with no display
# and no sound device. Each ends with status 1 and one line saying that the
# file was not written and why, and leaves the file already there as it was,
# with nothing beside it.
set -euo pipefail
if [ "${1:-}" != --inside ]; then
  exec unshare --user --map-root-user --mount bash "$0" --inside "$@"
fi
tuk=$(realpath "$2")
data=$(realpath "$3")
disk=$(mktemp -d)
scratch=$(mktemp -d)
trap 'umount "$disk" 2>/dev/null || true; rm -rf "$disk" "$scratch"' EXIT
mount -t tmpfs -o size=64k tmpfs "$disk"
cd "$scratch"

fail() {
  echo "FAIL: $*" >&2
  cat "$scratch/err" >&2
  exit 1
}

for kind in still record; do
  if [ "$kind" = still ]; then
    file=$disk/moment.png
    args=(--still 5 "$file")
    message="tuk: $file not written: No space left on device"
  else
    file=$disk/show.mp4
    args=(--record "$file" --fps 5)
    message="tuk: recording failed: No space left on .*; $file not written"
  fi
  rm -rf "${disk:?}"/* "$disk"/.[!.]*
  head -c 20000 /dev/urandom >"$file"
  chmod 600 "$file"
  before=$(sha256sum <"$file")
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=none SDL_AUDIODRIVER=none XDG_RUNTIME_DIR="$scratch" \
    "$tuk" --data "$data" "${args[@]}" 2>"$scratch/err" || status=$?
  [ "$status" = 1 ] || fail "$kind: status $status, expected 1"
  [ "$(wc -l <"$scratch/err")" = 1 ] || fail "$kind: expected one line"
  grep -qx "$message" "$scratch/err" || fail "$kind: expected '$message'"
  [ "$(sha256sum <"$file")" = "$before" ] || fail "$kind: the earlier file changed"
  [ "$(stat -c %a "$file")" = 600 ] || fail "$kind: the earlier file's mode changed"
  [ "$(ls -A "$disk")" = "$(basename "$file")" ] || fail "$kind: left beside it: $(ls -A "$disk")"
done
echo "PASS"

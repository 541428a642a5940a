#!/usr/bin/env bash
# record_refused_test.sh TUK: in a build without the encoders
# (TUK_RECORDING=OFF), --record answers with one line and status 2 before
# any work, whatever the file's type, and writes nothing; --still still works.
set -euo pipefail
tuk=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for file in show.mp4 show.webm show.avi; do
  status=0
  "$tuk" --record "$file" >out 2>err || status=$?
  [ "$status" = 2 ] || fail "--record $file: status $status"
  [ "$(cat err)" = "tuk: --record: this build records no video" ] || fail "--record $file said: $(cat err)"
  [ ! -s out ] || fail "--record $file wrote on standard output: $(cat out)"
  [ -z "$(ls -A | grep -v -x -e out -e err)" ] || fail "--record $file left: $(ls -A)"
done
"$tuk" --still 5 moment.png --scale 1 2>err || fail "--still: $(cat err)"
[ -s moment.png ] || fail "--still wrote no picture"
echo "--record refused, --still written"

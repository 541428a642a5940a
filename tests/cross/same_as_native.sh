#!/usr/bin/env bash
# same_as_native.sh files NATIVE_DATA CROSS_DATA NATIVE_ICONS CROSS_ICONS
# same_as_native.sh hashes DATA_SET EMULATOR NATIVE_HASHES CROSS_HASHES
# same_as_native.sh stills DATA_SET EMULATOR NATIVE_TUK CROSS_TUK SECONDS...
# A cross build against a native build of the same tree, byte for byte: the
# files both data generators wrote (but the page's film); tuk_scene_hashes'
# lines at 60 frames a second; tuk --still at each moment (the PNG encoder
# writes the same pixels as the same bytes). The cross-built programs run under EMULATOR (one word
# list); both read the same data set. Each side must succeed without a word on
# standard error and give a result: two sides that failed alike (the pictures
# not found, say) would otherwise agree.
set -euo pipefail
mode=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# silent WHAT ERR_FILE: fails unless the program behind ERR_FILE wrote nothing there.
silent() {
  [ ! -s "$2" ] || fail "$1 wrote on standard error: $(cat "$2")"
}

case $mode in
  files)
    for pair in "$1 $2" "$3 $4"; do
      read -r native cross <<<"$pair"
      diff <(cd "$native" && find . -type f | sort) <(cd "$cross" && find . -type f | sort) ||
        fail "$cross holds other files than $native"
      compared=0
      while read -r file; do
        # The page's copy of the film is encoded by libvpx and libopus, whose
        # vector and floating-point code differ by processor: not compared.
        [ "$file" = ./dance.webm ] && continue
        cmp "$native/$file" "$cross/$file" || fail "$file differs"
        compared=$((compared + 1))
      done < <(cd "$native" && find . -type f | sort)
      [ "$compared" -gt 0 ] || fail "no files in $native"
      echo "same: $compared files in $cross"
    done
    ;;
  hashes)
    read -ra emulator <<<"$2"
    ln -s "$1" "$scratch/data"
    cd "$scratch"
    "$3" 60 >native.txt 2>native.err || fail "the native tuk_scene_hashes: $(cat native.err)"
    "${emulator[@]}" "$4" 60 >cross.txt 2>cross.err || fail "the cross-built tuk_scene_hashes: $(cat cross.err)"
    silent "the native tuk_scene_hashes" native.err
    silent "the cross-built tuk_scene_hashes" cross.err
    # A hash for each stage and one for the whole run, and nothing else.
    grep -qE '^[0-9]+ frames: [0-9a-f]{16}$' native.txt || fail "no hash of the whole run: $(cat native.txt)"
    ! grep -vE '^(up to +[0-9.]+ s|[0-9]+ frames): [0-9a-f]{16}$' native.txt || fail "not a hash line"
    diff native.txt cross.txt || fail "the scene hashes differ"
    cat cross.txt
    ;;
  stills)
    data=$1
    read -ra emulator <<<"$2"
    native_tuk=$3
    cross_tuk=$4
    shift 4
    cd /
    for seconds in "$@"; do
      "$native_tuk" --data "$data" --still "$seconds" "$scratch/native.png" --scale 1 2>"$scratch/native.err" ||
        fail "the native tuk --still $seconds: $(cat "$scratch/native.err")"
      "${emulator[@]}" "$cross_tuk" --data "$data" --still "$seconds" "$scratch/cross.png" --scale 1 \
        2>"$scratch/cross.err" || fail "the cross-built tuk --still $seconds: $(cat "$scratch/cross.err")"
      silent "the native tuk --still $seconds" "$scratch/native.err"
      silent "the cross-built tuk --still $seconds" "$scratch/cross.err"
      cmp "$scratch/native.png" "$scratch/cross.png" || fail "the stills at $seconds s differ"
      echo "same: the still at $seconds s"
    done
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac

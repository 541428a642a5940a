#!/usr/bin/env bash
# same_as_native.sh files NATIVE_DATA CROSS_DATA NATIVE_ICONS CROSS_ICONS
# same_as_native.sh hashes DATA_SET EMULATOR NATIVE_HASHES CROSS_HASHES
# same_as_native.sh stills DATA_SET EMULATOR NATIVE_TUK CROSS_TUK SECONDS...
# A cross build against a native build of the same tree, byte for byte: the
# files both data generators wrote (but the page's film); tuk_scene_hashes'
# lines at 60 frames a second; tuk --still at each moment (the PNG encoder
# writes the same pixels as the same bytes). The cross-built programs run under EMULATOR (one word
# list); both read the same data set.
set -euo pipefail
mode=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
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
      echo "same: $compared files in $cross"
    done
    ;;
  hashes)
    read -ra emulator <<<"$2"
    ln -s "$1" "$scratch/data"
    cd "$scratch"
    "$3" 60 >native.txt
    "${emulator[@]}" "$4" 60 >cross.txt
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
      "$native_tuk" --data "$data" --still "$seconds" "$scratch/native.png" --scale 1
      "${emulator[@]}" "$cross_tuk" --data "$data" --still "$seconds" "$scratch/cross.png" --scale 1
      cmp "$scratch/native.png" "$scratch/cross.png" || fail "the stills at $seconds s differ"
      echo "same: the still at $seconds s"
    done
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac

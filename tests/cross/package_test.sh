#!/usr/bin/env bash
# package_test.sh BUILD_DIR SOURCE_DIR VERSION FILE_LIST TRIPLET EMULATOR: the
# Debian package of a cross build. It is for the target's architecture, it
# depends on the target's package of every library the binary needs, and the
# packaged tuk, unpacked into a temporary root, runs under the emulator from
# /: it answers --version and writes a still from the packaged data.
set -euo pipefail
build=$1
source_dir=$2
version=$3
file_list=$4
triplet=$5
read -ra emulator <<<"$6"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
unset TUK_DATA

architecture=$(dpkg-architecture -t"$triplet" -qDEB_HOST_ARCH 2>/dev/null)
source "$source_dir/tests/install/package_checks.sh"
package_build_and_check "$build" "$version" "$file_list" "$architecture"

# dpkg-shlibdeps read the target's libraries: each one the binary needs
# belongs to a package of the target's architecture, which Depends names.
tuk=$scratch/root/usr/games/tuk
depends=$(dpkg-deb -f "$deb" Depends)
sonames=$(readelf -d "$tuk" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
[ -n "$sonames" ] || fail "readelf finds no libraries in $tuk"
for soname in $sonames; do
  owner=$({ dpkg -S "/lib/$triplet/$soname" "/usr/lib/$triplet/$soname" 2>/dev/null || true; } | head -n 1 | cut -d: -f1,2)
  [[ "$owner" == *":$architecture" ]] || fail "$soname belongs to no $architecture package ($owner)"
  [[ ", $depends," == *", ${owner%:*}"[\ ,]* ]] || fail "Depends lacks ${owner%:*} for $soname: $depends"
done

# The packaged tuk finds the packaged data from /usr/games: not a word on
# standard error about missing files.
cd /
[ "$("${emulator[@]}" "$tuk" --version)" = "tuk $version" ] || fail "--version"
"${emulator[@]}" "$tuk" --still 5 "$scratch/still.png" --scale 1 2>"$scratch/err" || fail "--still: $(cat "$scratch/err")"
[ ! -s "$scratch/err" ] || fail "--still: $(cat "$scratch/err")"
[ "$(identify -format '%wx%h' "$scratch/still.png")" = 512x384 ] || fail "the still is not 512 x 384"
echo "PASS: $(basename "$deb"), Depends: $depends"

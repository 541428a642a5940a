#!/usr/bin/env bash
# package_test.sh BUILD_DIR SOURCE_DIR X11_TOOL VERSION FILE_LIST, run inside
# with_xvfb.sh on a 1920 x 1080 screen: builds the Debian package with CPack,
# checks its control fields, file list and lintian's verdict, then runs the
# packaged tuk, unpacked into a temporary root, from /.
set -euo pipefail
build=$1
source_dir=$2
x11_tool=$3
version=$4
file_list=$5
scratch=$(mktemp -d)
source "$source_dir/tests/window/tuk_test_lib.sh"
unset TUK_DATA

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" ||
  { cat "$scratch/cpack.log" >&2; fail "cpack"; }
architecture=$(dpkg --print-architecture)
deb=$scratch/package/tuk_${version}_$architecture.deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$scratch/package")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tuk ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ "$(field Description | head -n 1)" = "real-time winter demo drawn by the CPU" ] || fail "Description: $(field Description)"
[ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"
# The libraries come from dpkg-shlibdeps, the GStreamer plugins the film needs from us.
depends=$(field Depends)
for package in gstreamer1.0-plugins-base gstreamer1.0-plugins-good libc6 libsdl2-2.0-0 libopenmpt0 libpng16-16 \
               libgstreamer1.0-0 libminizip1; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
# Recording .mp4 files is optional: its encoders are recommended, not required.
[ "$(field Recommends)" = "gstreamer1.0-plugins-ugly, gstreamer1.0-libav" ] || fail "Recommends: $(field Recommends)"
for package in gstreamer1.0-plugins-ugly gstreamer1.0-libav; do
  [[ ", $depends," != *", $package"[\ ,]* ]] || fail "Depends names $package: $depends"
done

diff <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort) "$file_list" ||
  fail "packaged files differ"
dpkg-deb -x "$deb" "$scratch/root"
[ "$(zcat "$scratch/root/usr/share/doc/tuk/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version" ] ||
  fail "the changelog's last entry is not $version"

holds_no_path "$scratch/root/usr/games/tuk" "$source_dir" "$build"

lintian "$deb" >"$scratch/lintian.log" 2>&1 || true
if grep -E '^(E|W): ' "$scratch/lintian.log"; then
  fail "lintian reports errors or warnings"
fi

# The packaged tuk finds the packaged data from /usr/games.
cd /
start_tuk "$scratch/root/usr/games/tuk" --windowed
wait_for "704,348 512x384" geometry
wait_for mixed colour 969 476 247 256
[ -z "$(own_error_lines)" ] || fail "unexpected: $(own_error_lines)"
quit_with_escape
echo PASS

# Builds the Debian package of a build tree with CPack and checks it: control
# fields, the libraries and plugins it depends on, its file list, its
# changelog and lintian's verdict; then unpacks it into $scratch/root.
# Sourced by the package tests, native and cross-built (the caller defines
# fail and scratch).
#   package_build_and_check BUILD_DIR VERSION FILE_LIST ARCHITECTURE
# sets deb to the package's path.
package_build_and_check() {
  local build=$1 version=$2 file_list=$3 architecture=$4
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log" >&2; fail "cpack"; }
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
  local depends package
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

  # Status 0 only when lintian checked the package to the end and found no
  # error or warning; 2 when it found some; anything else (1 for its own
  # errors, 127 when it is missing) means it did not finish.
  local lintian_status=0
  lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 || lintian_status=$?
  if [ "$lintian_status" != 0 ]; then
    cat "$scratch/lintian.log" >&2
    [ "$lintian_status" != 2 ] || fail "lintian reports errors or warnings"
    fail "lintian did not finish: status $lintian_status"
  fi
}

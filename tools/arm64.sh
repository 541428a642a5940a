#!/usr/bin/env bash
# The 64-bit ARM stage: installs what is missing (tools/deps.sh arm64),
# cross-builds into build-arm64/ with Debian's cross compiler, runs under
# qemu-aarch64 the suites that could compute differently on another
# processor, compares the cross build with the native build in build/ (built
# here when missing) byte for byte: data set and icons, scene hashes, stills;
# and makes and checks the arm64 package. Run from anywhere; tools/test.sh
# runs it as one stage.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash tools/deps.sh arm64
jobs=$(nproc)
# GStreamer's plugin scanner, an arm64 program started as a child, runs only
# where the kernel hands arm64 programs to qemu (binfmt_misc): read the
# plugins in the process instead (the data generator encodes the film).
export GST_REGISTRY_FORK=no

# The native build the cross build is compared with: tools/test.sh's, else
# one made here.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DTUK_WERROR=ON >/dev/null
fi
cmake --build build -j"$jobs" --target tuk tuk_scene_hashes tuk_data tuk_icons

# Debian's libgstreamer-plugins-base1.0-dev has no Multi-Arch field, so its
# arm64 twin would remove the native one: unpack the arm64 package into the
# build tree instead, its .pc files pointing there, its link names at the
# installed arm64 libraries.
dev=build-arm64/arm64-dev
version=$(dpkg-query -W -f='${Version}' libgstreamer-plugins-base1.0-0:arm64)
if [ "$(cat "$dev/version" 2>/dev/null)" != "$version" ]; then
  rm -rf "$dev"
  mkdir -p "$dev"
  (cd "$dev" && apt-get download -qq "libgstreamer-plugins-base1.0-dev:arm64=$version")
  dpkg-deb -x "$dev"/libgstreamer-plugins-base1.0-dev_*_arm64.deb "$dev"
  libdir=$dev/usr/lib/aarch64-linux-gnu
  mv "$libdir/pkgconfig" "$dev/usr/lib/pkgconfig"
  sed -i "s|^prefix=/usr\$|prefix=$PWD/$dev/usr|" "$dev"/usr/lib/pkgconfig/*.pc
  for link in "$libdir"/*.so; do
    ln -sfn "/usr/lib/aarch64-linux-gnu/$(readlink "$link")" "$link"
  done
  echo "$version" >"$dev/version"
fi

# -O2 as the native build, without debug information, which nothing here reads.
cmake --no-warn-unused-cli -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_PREFIX_PATH="$PWD/$dev/usr" -DTUK_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DTUK_NATIVE_BUILD_DIR="$PWD/build" >/dev/null
cmake --build build-arm64 -j"$jobs" --target all tuk_cross
built=$SECONDS
ctest --test-dir build-arm64 --no-tests=error --output-on-failure -j"$jobs" -L cross
echo "arm64 stage: $((built - start)) s to install and build, $((SECONDS - built)) s of tests under qemu-aarch64"

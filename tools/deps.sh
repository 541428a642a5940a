#!/usr/bin/env bash
# Installs the Debian packages that are missing: `deps.sh run` for building and
# running the demo, `deps.sh test` for that plus the tests and benchmarks.
set -euo pipefail

run_packages=(
  g++ cmake make pkg-config
  libsdl2-dev libx11-dev libopenmpt-dev libpng-dev zlib1g-dev libminizip-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libcli11-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
)
test_packages=(
  libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-apps x11-utils openbox imagemagick
  clang libclang-rt-14-dev libpixman-1-dev libspng-dev libosmesa6-dev
  desktop-file-utils appstream lintian dpkg-dev man-db
  gstreamer1.0-plugins-ugly gstreamer1.0-libav ffmpeg
)

packages=("${run_packages[@]}")
if [ "${1:-run}" = test ]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages that are missing: `deps.sh run` for building and
# running the demo, `deps.sh web` for that plus the web page, `deps.sh test`
# for all of it plus the tests and benchmarks, `deps.sh arm64` for
# cross-building for 64-bit ARM and running the result under emulation
# (tools/arm64.sh): the cross compiler, qemu-user and the arm64 libraries
# beside the native ones (Debian multiarch).
set -euo pipefail

run_packages=(
  g++ cmake make pkg-config
  libsdl2-dev libx11-dev libasound2-dev libopenmpt-dev libpng-dev zlib1g-dev libminizip-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libcli11-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
)
test_packages=(
  libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-apps x11-utils openbox imagemagick
  clang libclang-rt-14-dev libpixman-1-dev libspng-dev libosmesa6-dev
  desktop-file-utils appstream lintian dpkg-dev man-db
  gstreamer1.0-plugins-ugly gstreamer1.0-libav ffmpeg ccache clang-format libjpeg62-turbo-dev
)
# libgstreamer-plugins-base1.0-dev cannot be installed for two architectures
# at once: tools/arm64.sh unpacks the arm64 one into its build tree, and its
# library and the libraries its .pc files name come from here.
arm64_packages=(
  libsdl2-dev libx11-dev libopenmpt-dev libpng-dev zlib1g-dev libminizip-dev
  libfreetype-dev libfontconfig-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-0 liborc-0.4-dev
  libgtest-dev libgmock-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good libjpeg62-turbo-dev
)

# The web page (tools/web.sh): Debian's emscripten, dpkg-dev for the
# libraries' source packages, and for its tests Chromium and ImageMagick.
web_packages=(emscripten dpkg-dev chromium imagemagick)

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

packages=("${run_packages[@]}")
case "${1:-run}" in
  test)
    packages+=("${test_packages[@]}" "${web_packages[@]}")
    ;;
  web)
    packages+=("${web_packages[@]}")
    ;;
  arm64)
    packages+=("${test_packages[@]}" crossbuild-essential-arm64 qemu-user "${arm64_packages[@]/%/:arm64}")
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
      echo "Adding the arm64 architecture to dpkg"
      "${sudo[@]}" dpkg --add-architecture arm64
    fi
    ;;
esac

# npm comes with some node packages and not with Debian's own.
if [ "${1:-run}" != run ] && [ "${1:-run}" != arm64 ] && ! command -v npm >/dev/null; then
  packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends --no-remove "${missing[@]}"

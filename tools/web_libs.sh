#!/usr/bin/env bash
# Builds the C and C++ libraries the page links (zlib, minizip, libpng,
# libopenmpt) for WebAssembly with Debian's emscripten, from Debian's own
# source packages at the versions the native build links (apt-get source),
# once per machine: into ${XDG_CACHE_HOME:-~/.cache}/tuk-web/<versions>/, a
# prefix with include/ and lib/, whose name is printed on the last line.
# A second run with the same versions only prints it. About a quarter of an
# hour on two cores, most of it libopenmpt.
set -euo pipefail

cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/tuk-web
mkdir -p "$cache_root"
# Debian's emscripten runs on Debian's python3 and finds its JavaScript
# modules there; another node or python first on PATH must not take over.
export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs

# The source package and version behind a -dev package of this machine's own
# architecture (another one's may be installed beside it for cross builds).
source_of() { dpkg-query -W -f='${source:Package} ${source:Version}\n' "$1:$(dpkg --print-architecture)"; }
emscripten_version=$(dpkg-query -W -f='${Version}' emscripten)
libraries=(zlib1g-dev libminizip-dev libpng-dev libopenmpt-dev)
key="emscripten-$emscripten_version"
for package in "${libraries[@]}"; do
  read -r name version <<<"$(source_of "$package")"
  key+="_$name-${version#*:}"
done
prefix=$cache_root/$key
if [ -e "$prefix/built" ]; then
  echo "$prefix"
  exit 0
fi

# One build at a time per machine; a second caller waits and then finds it.
exec 9>"$cache_root/lock"
flock 9
if [ -e "$prefix/built" ]; then
  echo "$prefix"
  exit 0
fi
started=$SECONDS
work=$cache_root/work
rm -rf "$work" "$prefix"
mkdir -p "$work/src" "$prefix"

# Debian's source indices beside the machine's own apt configuration, which
# stays untouched: the same archives as deb-src, the main archive before the
# security one (a version in both is fetched from the first that lists it).
apt_dir=$cache_root/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
  sort -u | awk '{ print ($2 ~ /-security$/ ? 1 : 0), "deb-src", $0 }' | sort -s -k1,1 | cut -d' ' -f2- \
  >"$apt_dir/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User="$(id -un)")
apt-get "${apt_options[@]}" update -qq

# The native build's source version when the archive still serves it; else
# the newest served one of the same upstream release (a later Debian
# revision of the same code), and the line says so.
fetch_source() {
  local name version candidate
  read -r name version <<<"$(source_of "$1")"
  local candidates=("$version")
  while read -r candidate; do
    [ "${candidate%-*}" = "${version%-*}" ] && [ "$candidate" != "$version" ] && candidates+=("$candidate")
  done < <(apt-cache "${apt_options[@]}" showsrc "$name" | sed -n 's/^Version: //p' | sort -Vru)
  for candidate in "${candidates[@]}"; do
    if (cd "$work/src" && apt-get "${apt_options[@]}" source -qq "$name=$candidate" >/dev/null 2>&1); then
      if [ "$candidate" = "$version" ]; then
        echo "$name ${candidate#*:}" >>"$prefix/versions"
      else
        echo "$name ${candidate#*:} (the native build has ${version#*:}, which the archive no longer serves)" \
          >>"$prefix/versions"
      fi
      return 0
    fi
  done
  echo "tools/web_libs.sh: the archive serves no source of $name ${version%-*}" >&2
  return 1
}
for package in "${libraries[@]}"; do
  fetch_source "$package"
done
echo "emscripten $emscripten_version" >>"$prefix/versions"
cat "$prefix/versions" >&2

jobs=$(nproc)
flags="-O2"
log=$work/build.log
trap 'echo "tools/web_libs.sh: the build failed; the end of $log:" >&2; tail -n 40 "$log" >&2' ERR
cd "$work/src"
echo "tools/web_libs.sh: building into $prefix (the build's output goes to $log)" >&2

# zlib: its own configure (the Debian source has no win32/ for its CMake build).
(
  cd zlib-*/
  CFLAGS="$flags" emconfigure ./configure --static --prefix="$prefix"
  emmake make -j"$jobs" libz.a
  emmake make install
) >>"$log" 2>&1

# minizip: the reading half is all the asset loader uses.
(
  cd minizip-*/
  emcc $flags -w -I"$prefix/include" -c ioapi.c unzip.c
  emar rcs "$prefix/lib/libminizip.a" ioapi.o unzip.o
  mkdir -p "$prefix/include/minizip"
  cp ioapi.h unzip.h "$prefix/include/minizip/"
  # As Debian's minizip.pc names it; it brings zlib along, which the static
  # libpng needs after it too.
  printf '%s\n' "prefix=$prefix" 'Name: minizip' 'Description: Minizip zip file reading' "Version: ${PWD##*-}" \
    'Requires: zlib' 'Libs: -L${prefix}/lib -lminizip' 'Cflags: -I${prefix}/include/minizip' \
    >"$prefix/lib/pkgconfig/minizip.pc"
) >>"$log" 2>&1

# libpng: CMake, against the zlib above.
(
  cd libpng1.6-*/
  emcmake cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$flags" -DPNG_SHARED=OFF \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix"
  cmake --build build -j"$jobs"
  cmake --install build
) >>"$log" 2>&1

# libopenmpt: the autotools release. Its config.sub knows no emscripten
# triplet, and the library throws internally, so exceptions stay on.
(
  cd libopenmpt-*/
  CFLAGS="$flags -fexceptions" CXXFLAGS="$flags -fexceptions" LDFLAGS="-fexceptions" \
    emconfigure ./configure --host=wasm32-unknown-none --prefix="$prefix" --disable-shared --enable-static \
    --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc --without-zlib --without-mpg123 \
    --without-ogg --without-vorbis --without-vorbisfile --without-pulseaudio --without-portaudio \
    --without-portaudiocpp --without-sdl2 --without-sndfile --without-flac
  emmake make -j"$jobs"
  emmake make install
) >>"$log" 2>&1
trap - ERR

cd "$cache_root"
rm -rf "$work"
echo "$((SECONDS - started)) s" >"$prefix/built"
echo "tools/web_libs.sh: built in $((SECONDS - started)) s" >&2
echo "$prefix"

#!/usr/bin/env bash
# The web page: the show's code built to WebAssembly by Debian's emscripten,
# with the page's files (web/) and the data set it reads, into
# build-web/site/, static files that any web server can serve.
#
#   bash tools/web.sh                  build the site
#   bash tools/web.sh --serve [PORT]   build it and serve it on 127.0.0.1 (default port 8080)
#   bash tools/web.sh --test [--native BUILD_DIR]
#                                      build it and test it in headless Chromium against
#                                      `tuk --still` and `tuk --timedemo` of a native build
#                                      (default: build-web/native, built here in Release)
#
# Installs what is missing (apt-get; npm for the tests' browser driver). The
# libraries the page links are built once per machine (tools/web_libs.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=build
port=8080
native=""
while [ $# -gt 0 ]; do
  case $1 in
    --serve) mode=serve; if [[ ${2:-} =~ ^[0-9]+$ ]]; then port=$2; shift; fi ;;
    --test) mode=test ;;
    --native) native=$2; shift ;;
    *) echo "usage: bash tools/web.sh [--serve [PORT] | --test [--native BUILD_DIR]]" >&2; exit 2 ;;
  esac
  shift
done

bash tools/deps.sh web
# Debian's emscripten runs on Debian's python3 and finds its JavaScript
# modules there, whichever node or python comes first on PATH.
export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
jobs=$(nproc)

prefix=$(bash tools/web_libs.sh | tail -n 1)

# A native build makes the data set (its generator writes the film's web
# copy too) and, for the tests, the tuk the page is held to and the tune
# rendered natively.
if [ -z "$native" ]; then
  native=build-web/native
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DTUK_TESTS=OFF "${launcher[@]}" >/dev/null
fi
native_targets=(tuk_data)
[ "$mode" = test ] && native_targets+=(tuk tuk_module_wav)
cmake --build "$native" -j"$jobs" --target "${native_targets[@]}"
data_set=$(sed -n 's/^TUK_DATA_DIR:PATH=//p' "$native/CMakeCache.txt")
data_set=$(realpath "${data_set:-$native/data-set}")

PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig emcmake cmake -S . -B build-web/wasm -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DTUK_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build build-web/wasm -j"$jobs"

site=build-web/site
rm -rf "$site"
mkdir -p "$site/data"
cp web/index.html web/page.js web/audio-worklet.js build-web/wasm/app/tuk.js build-web/wasm/app/tuk.wasm \
  build-web/wasm/platform/tuk-sound.js build-web/wasm/platform/tuk-sound.wasm "$site/"
# Everything the data set holds but the desktop's film, which the page does not play.
find "$data_set" -maxdepth 1 -type f ! -name dance.avi -exec cp {} "$site/data/" \;
gzipped() { gzip -9c "$@" | wc -c; }
echo "tools/web.sh: the site is in $site: $(du -sb "$site" | cut -f1) bytes ($(tar -cf - -C "$site" . | gzipped)" \
  "gzip-compressed), tuk.wasm $(stat -c %s "$site/tuk.wasm") ($(gzipped "$site/tuk.wasm")), tuk-sound.wasm" \
  "$(stat -c %s "$site/tuk-sound.wasm") ($(gzipped "$site/tuk-sound.wasm"))"

case $mode in
  serve)
    exec node tools/web_serve.mjs "$site" "$port"
    ;;
  test)
    # The browser driver, at the version the lock file names.
    wanted=$(node -p 'require("./tests/web/package-lock.json").packages["node_modules/playwright-core"].version')
    installed=$(node -p 'try { require("./tests/web/node_modules/playwright-core/package.json").version } catch { "" }')
    if [ "$wanted" != "$installed" ]; then
      (cd tests/web && npm ci --ignore-scripts --no-audit --no-fund >/dev/null)
    fi
    TUK_SITE=$PWD/$site TUK_BINARY=$(realpath "$native/app/tuk") TUK_DATA=$data_set \
      TUK_MODULE_WAV=$(realpath "$native/tools/tuk_module_wav") \
      node --test --test-concurrency=1 tests/web/page_test.mjs
    ;;
esac

#!/usr/bin/env bash
# Builds tuk and its data set (pictures, tune and video, generated into data/
# when missing or out of date) and plays the demo from the repository root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh run
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTUK_TESTS=OFF -DTUK_DATA_DIR="$PWD/data" >/dev/null
cmake --build build-release -j"$(nproc)"
exec build-release/app/tuk

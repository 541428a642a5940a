#!/usr/bin/env bash
# Builds tuk and plays the demo from the repository root, where data/ lives.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh run
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTUK_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
exec build-release/app/tuk

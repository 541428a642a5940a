#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a
# normal build, then the web page against it, once with AddressSanitizer and
# UndefinedBehaviorSanitizer; then the unit tests built by clang, the pixel
# kernels' tests built without the vector paths, and a cross build for 64-bit
# ARM run under emulation, so that neither another compiler nor another
# processor can drift from the same pixels unnoticed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh test
jobs=$(nproc)
# Every sanitizer run, the tests' and tuk's, reads the suppressions of leaks
# inside libraries we do not own (tools/lsan.supp says why the stacks are
# unwound in full).
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:fast_unwind_on_malloc=0"

cmake -S . -B build -DTUK_WERROR=ON -DTUK_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --no-tests=error --output-on-failure -j"$jobs"

# The web page, built from the same tree, in headless Chromium: its stills
# against this build's tuk --still, the live show, the film, the timedemo.
bash tools/web.sh --test --native build

cmake -S . -B build-sanitize -DTUK_WERROR=ON -DTUK_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --no-tests=error --output-on-failure -j"$jobs" -L unit
# The whole program under the sanitizers: each way of quitting ends with 0.
ctest --test-dir build-sanitize --no-tests=error --output-on-failure -j"$jobs" -L window -R '^tuk_window_'

# clang at -O2 without debug information, which the unit tests do not need.
cmake -S . -B build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTUK_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build build-clang -j"$jobs"
ctest --test-dir build-clang --no-tests=error --output-on-failure -j"$jobs" -L unit

# The scalar code alone, as another processor builds it: the renderer, the
# blend rows and the converters (the display's rows, the encoder's YUV)
# against their references.
cmake -S . -B build-scalar -DTUK_WERROR=ON -DTUK_VECTOR_PATHS=OFF >/dev/null
kernel_tests=(render/render_test canvas/blend_rows_test canvas/blit_test display/convert_test platform/yuv_test)
cmake --build build-scalar -j"$jobs" --target "${kernel_tests[@]##*/}"
for test in "${kernel_tests[@]}"; do
  build-scalar/tests/"$test" --gtest_brief=1
done

# The fuzzers (clang, libFuzzer with ASan and UBSan) replay their corpora:
# the PNG decoder's, and the film's AVI reader with its JPEG decoding.
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTUK_WERROR=ON -DTUK_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$jobs" --target image_fuzzer avi_fuzzer
build-fuzz/tests/fuzz/image_fuzzer -close_fd_mask=1 tests/fuzz/image_corpus/*
build-fuzz/tests/fuzz/avi_fuzzer -close_fd_mask=1 tests/fuzz/avi_corpus/*

# 64-bit ARM: cross-built, its suites, scene hashes, stills and data set held
# to the native build's under qemu, and its package (tools/arm64.sh).
bash tools/arm64.sh

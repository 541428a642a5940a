#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a
# normal build, once with AddressSanitizer and UndefinedBehaviorSanitizer.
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
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DTUK_WERROR=ON -DTUK_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -L unit
# The whole program under the sanitizers: each way of quitting ends with 0.
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -L window -R '^tuk_window_'

# The PNG decoder's fuzzer (clang, libFuzzer with ASan and UBSan) replays its corpus.
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTUK_WERROR=ON -DTUK_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$jobs" --target image_fuzzer
build-fuzz/tests/fuzz/image_fuzzer -close_fd_mask=1 tests/fuzz/image_corpus/*

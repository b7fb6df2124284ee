#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal
# build (build/) and one under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/); then builds the libFuzzer harnesses (build-fuzz/, clang),
# replays their regression inputs and runs each for 20 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/check_layers.sh
bash scripts/build.sh build
(cd build && ctest --output-on-failure -j"$(nproc)")
bash scripts/build.sh build-asan -DDBPROBE_SANITIZE=ON -DDBPROBE_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$(nproc)")
bash scripts/fuzz.sh all 20

#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal
# build (build/) and one under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/); then builds the libFuzzer harnesses (build-fuzz/, clang),
# replays their regression inputs and runs each for 20 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
# Says how long each phase took, so the log shows where the time goes.
phase_start=$SECONDS
phase() {
  echo "== test.sh: $1 done in $((SECONDS - phase_start)) s" >&2
  phase_start=$SECONDS
}
bash scripts/deps.sh test
bash scripts/check_layers.sh
phase "dependencies and layer check"
bash scripts/build.sh build
(cd build && ctest --output-on-failure -j"$(nproc)")
phase "normal build and tests"
bash scripts/build.sh build-asan -DDBPROBE_SANITIZE=ON -DDBPROBE_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$(nproc)")
phase "sanitizer build and tests"
# Concurrent calls and the output file's line batches under ThreadSanitizer:
# only the test binary, only those tests.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDBPROBE_TSAN=ON -DDBPROBE_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$(nproc)" --target dbprobe_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/dbprobe_tests --gtest_filter='InDir.*:OutFileTest.*:LineBatch.*'
# The exporter's scrapes at once (HTTP worker threads sharing one collection).
if [ -f /usr/include/httplib.h ]; then
  cmake --build build-tsan -j"$(nproc)" --target dbprobe_exporter_tests
  TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/exporter/tsan.supp" \
    build-tsan/tests/dbprobe_exporter_tests --gtest_filter='Exporter.ScrapesAtOnce*:Exporter.MinimumInterval*'
fi
phase "thread-sanitizer build and tests"
bash scripts/fuzz.sh all 20
phase "fuzz build, replays and 20 s per harness"

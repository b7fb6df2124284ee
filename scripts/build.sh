#!/usr/bin/env bash
# Configures and builds into DIR (default build/); extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
# With the tests and benchmarks, even in a directory scripts/run.sh configured
# without them; later arguments override.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDBPROBE_TESTS=ON -DDBPROBE_BENCH=ON "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"

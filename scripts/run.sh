#!/usr/bin/env bash
# Installs what the main job needs when it is missing (scripts/deps.sh main),
# builds the library, the command-line tools and the Prometheus exporter
# (nothing else; quiet when nothing changed), and runs dbprobe with the given
# parameters in the caller's current directory (output: ./dxcsv.del). Errors
# the library posts are shown on standard error as they happen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh" main >&2
# A new build directory is configured without the tests and benchmarks, whose
# libraries the main job does not install; one the test command configured
# keeps them.
extra=()
[ -f "$root/build/CMakeCache.txt" ] || extra=(-DDBPROBE_TESTS=OFF -DDBPROBE_BENCH=OFF)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target dbprobe_cli dbprobe_tables dbprobe_exporter dbprobe dbprobe_db2sim dbprobe_evmon \
  udbdata_java 2>&1 |
  { grep -v -E '^(\[ *[0-9]+%\] |gmake|make)' || true; } >&2
exec "$root/build/dbprobe" "$@"

#!/usr/bin/env bash
# Runs a libFuzzer harness of tests/fuzz:
#   scripts/fuzz.sh NAME SECONDS [libFuzzer options...]
#   scripts/fuzz.sh all SECONDS  (every harness in turn; what scripts/test.sh does)
# Builds build-fuzz/ (clang, AddressSanitizer, UndefinedBehaviorSanitizer) when
# needed, replays the harness's regression inputs (tests/fuzz/regressions/NAME/),
# then fuzzes for SECONDS from the committed seeds (tests/fuzz/corpus/NAME/)
# with its dictionary (tests/fuzz/NAME.dict). New inputs go to the scratch
# corpus build-fuzz/corpus/NAME/, crashes to build-fuzz/artifacts/NAME/; the
# committed corpus is only read. A finding ends the script with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh NAME|all SECONDS [libFuzzer options...]" >&2
  exit 2
fi
name=$1
seconds=$2
shift 2
bash scripts/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DDBPROBE_FUZZ=ON \
  -DDBPROBE_TESTS=OFF -DDBPROBE_BENCH=OFF >/dev/null

if [ "$name" = all ]; then
  names=$(ls tests/fuzz/fuzz_*.cpp | sed 's|.*/fuzz_\(.*\)\.cpp|\1|')
else
  names=$name
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for n in $names; do
  bin=build-fuzz/tests/fuzz/fuzz_$n
  [ -x "$bin" ] || { echo "no harness $bin" >&2; exit 2; }
  seeds=tests/fuzz/corpus/$n
  regress=tests/fuzz/regressions/$n
  scratch=build-fuzz/corpus/$n
  artifacts=build-fuzz/artifacts/$n/
  mkdir -p "$scratch" "$artifacts"
  opts=(-timeout=25 -rss_limit_mb=2048 -print_final_stats=1 "-artifact_prefix=$artifacts")
  [ -f "tests/fuzz/$n.dict" ] && opts+=("-dict=tests/fuzz/$n.dict")
  log=build-fuzz/fuzz_$n.log
  if [ -d "$regress" ] && [ -n "$(ls -A "$regress")" ]; then
    echo "== fuzz_$n: regression inputs"
    if ! "$bin" "${opts[@]}" "$regress"/* >"$log" 2>&1; then
      tail -n 40 "$log" >&2
      echo "fuzz_$n: a regression input fails again" >&2
      exit 1
    fi
  fi
  echo "== fuzz_$n: ${seconds}s"
  dirs=("$scratch" "$seeds")
  [ -d "$regress" ] && dirs+=("$regress")
  status=0
  "$bin" "${opts[@]}" -max_total_time="$seconds" "$@" "${dirs[@]}" >"$log" 2>&1 || status=$?
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|peak_rss)' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzz_$n: finding (status $status), input in $artifacts, log $log" >&2
    exit 1
  fi
done

#!/usr/bin/env bash
# What loading the DB2 client library adds to a process start: CPU time of
# `dbprobe --version` (which loads the client and describes it) against
# `dbprobe --help` (which loads nothing), in paired batches, alternating.
# Prints each round's difference per process and the median, in milliseconds.
# Usage: bench/db2_client_start.sh [BUILD_DIR] [ROUNDS] [RUNS_PER_BATCH]
set -euo pipefail
build=${1:-build}
rounds=${2:-11}
runs=${3:-50}
cli="$build/dbprobe"
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }

# CPU seconds (user + system) of `runs` runs of the command line given.
batch() {
  local TIMEFORMAT='%3U %3S'
  { time (for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1; done); } 2>&1 |
    awk '{ printf "%.6f\n", $1 + $2 }'
}

diffs=()
for ((r = 0; r < rounds; r++)); do
  with=$(batch "$cli" --version)
  without=$(batch "$cli" --help)
  d=$(awk -v a="$with" -v b="$without" -v n="$runs" 'BEGIN { printf "%.3f", (a - b) * 1000 / n }')
  echo "round $((r + 1)): loading adds $d ms per process (with $with s, without $without s, $runs runs each)"
  diffs+=("$d")
done
printf '%s\n' "${diffs[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "median: %.3f ms per process start\n", v[int((NR + 1) / 2)] }'

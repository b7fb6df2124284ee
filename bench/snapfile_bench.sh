#!/usr/bin/env bash
# Process-level run of the snapshot-file read-back: makes a snapshot file of
# 10,000 applications (30,001 records), then runs the command-line host on it
# under /usr/bin/time -v, and prints records/s, MB/s of input and peak memory.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$(cd "${BUILD:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/snapfile_bench" --make-file "$work/apps.snp"
bytes=$(stat -c %s "$work/apps.snp")
cd "$work"
best=""
for i in 1 2 3 4 5; do
  /usr/bin/time -v "$build/dbprobe" -SNAPSHOT applications -CFG apps.snp >/dev/null 2>time.txt
  wall=$(grep 'Elapsed (wall clock)' time.txt | awk '{print $NF}' | awk -F: '{print $(NF-1)*60+$NF}')
  rss=$(grep 'Maximum resident set size' time.txt | awk '{print $NF}')
  if [ -z "$best" ] || awk "BEGIN{exit !($wall < $best)}"; then best=$wall; bestrss=$rss; fi
done
awk -v s="$best" -v b="$bytes" -v r="$bestrss" -v lines="$(wc -l < dxcsv.del)" 'BEGIN {
  printf "input %.1f MB, %d lines in dxcsv.del\n", b/1e6, lines
  printf "best wall time %.3f s (process start included)\n", s
  printf "records/s %.0f (30,001 records)\n", 30001/s
  printf "input MB/s %.1f\n", b/1e6/s
  printf "peak memory %.1f MB (input + %.1f MB)\n", r/1024, r/1024 - b/1048576
}'

#!/usr/bin/env bash
# Process-level run of the event file source: the simulated event monitor
# writes 1,000,000 event records (statement, transaction, connection and table
# events in turn) over numbered files of at most 100 MB, then the command-line
# host reads them all (dbprobe -PATH) under /usr/bin/time -v. The floor is a
# program that writes the same lines of dxcsv.del with the same write calls
# (evt_convert_bench --floor). Prints wall times, their ratio and peak memory
# (and the time with one write call per line, DBPROBE_LINE_FLUSH=1),
# for data version 7 (the stream) and 4 (fixed records). Best of 3 runs each.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$(cd "${BUILD:-$root/build}" && pwd)
work=$(mktemp -d -p "${BENCH_DIR:-/tmp}")  # BENCH_DIR=/dev/shm keeps disk writeback out of the times
trap 'rm -rf "$work"' EXIT
count=${EVENTS:-999997}  # and the log header, database header and start records: 1,000,000

best_of_3() {  # command...; sets wall (seconds) and rss (kB) of the fastest run
  wall=""
  for i in 1 2 3; do
    /usr/bin/time -v "$@" >/dev/null 2>"$work/time.txt"
    w=$(grep 'Elapsed (wall clock)' "$work/time.txt" | awk '{print $NF}' | awk -F: '{print $(NF-1)*60+$NF}')
    r=$(grep 'Maximum resident set size' "$work/time.txt" | awk '{print $NF}')
    if [ -z "$wall" ] || awk "BEGIN{exit !($w < $wall)}"; then wall=$w; rss=$r; fi
  done
}

for version in 7 4; do
  dir="$work/ev$version"
  "$build/dbprobe_evmon" -n "$count" --version "$version" --kinds stmt,xact,conn,table \
    --max-file-size 100000000 "$dir" 2>/dev/null
  files=$(ls "$dir" | wc -l)
  bytes=$(du -sb "$dir" | awk '{print $1}')
  cd "$work"
  best_of_3 env DBPROBE_LINE_FLUSH=1 "$build/dbprobe" -PATH "$dir"
  sync_wall=$wall
  best_of_3 "$build/dbprobe" -PATH "$dir"
  read_wall=$wall; read_rss=$rss
  lines=$(wc -l < dxcsv.del)
  best_of_3 "$build/bench/evt_convert_bench" --floor dxcsv.del floor.del
  floor_wall=$wall
  awk -v v="$version" -v f="$files" -v b="$bytes" -v l="$lines" -v s="$read_wall" \
      -v fl="$floor_wall" -v r="$read_rss" -v n="$((count + 3))" -v sy="$sync_wall" 'BEGIN {
    printf "data version %d: %d records in %d files (%.0f MB), %d lines in dxcsv.del\n", v, n, f, b/1e6, l
    printf "  dbprobe -PATH wall %.2f s (%.0f records/s); floor %.2f s; ratio %.2f\n", s, n/s, fl, s/fl
    printf "  one write per line %.2f s; ratio %.2f\n", sy, sy/fl
    printf "  peak memory %.1f MB (event buffer 2.0 MB + %.1f MB)\n", r/1024, r/1024 - 2.0
  }'
  rm -rf "$dir" dxcsv.del floor.del
done

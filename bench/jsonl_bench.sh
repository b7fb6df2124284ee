#!/usr/bin/env bash
# CPU cost of --jsonl against the delimited output alone: makes the snapshot
# file of 10,000 applications (30,001 records; see snapfile_bench.sh), then
# runs the command-line host on it in pairs, without and with --jsonl (both
# write dxcsv.del), and prints the medians of the CPU times (user + system,
# from perf stat's task-clock when perf is there, else from /usr/bin/time)
# and of the paired ratios. RUNS=N sets the number of pairs (default 11).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$(cd "${BUILD:-$root/build}" && pwd)
runs=${RUNS:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/snapfile_bench" --make-file "$work/apps.snp"
cd "$work"
# CPU milliseconds of one run of the host with the arguments given.
cpu_ms() {
  if command -v perf >/dev/null && perf stat -x, -e task-clock true >/dev/null 2>&1; then
    perf stat -x, -e task-clock "$build/dbprobe" "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ {print $1}'
  else
    /usr/bin/time -f "%U %S" -o cpu.txt "$build/dbprobe" "$@" >/dev/null 2>&1
    awk '{printf "%.1f\n", ($1 + $2) * 1000}' cpu.txt
  fi
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
request=(-SNAPSHOT applications -CFG apps.snp -M 40000)
: >pairs.txt
for i in $(seq "$runs"); do
  del=$(cpu_ms "${request[@]}")
  json=$(cpu_ms "${request[@]}" --jsonl apps.jsonl)
  echo "$del $json" >>pairs.txt
done
printf 'dxcsv.del %d bytes, apps.jsonl %d bytes, %d pairs\n' "$(stat -c %s dxcsv.del)" "$(stat -c %s apps.jsonl)" "$runs"
printf 'median CPU: delimited output %s ms, with --jsonl %s ms\n' "$(cut -d' ' -f1 pairs.txt | median)" \
  "$(cut -d' ' -f2 pairs.txt | median)"
printf 'median of the paired ratios (with --jsonl / without): %s\n' \
  "$(awk '{printf "%.3f\n", $2 / $1}' pairs.txt | median)"

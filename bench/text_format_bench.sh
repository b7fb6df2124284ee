#!/usr/bin/env bash
# CPU time of the text format (--format text) against the DEL output alone,
# for the same request: the snapshot file of 10,000 applications (30,001
# records; bench/apps_snapshot.h) read back with -CFG, on tmpfs, dxcsv.del
# written in both runs and the text blocks to a file beside it. Paired,
# alternating runs; medians of ROUNDS (default 9) rounds of user + system CPU.
#   BASE=dir  also runs the dbprobe of another build (before/after)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$(cd "${BUILD:-$root/build}" && pwd)
base=${BASE:+$(cd "$BASE" && pwd)}
rounds=${ROUNDS:-9}
work=$(mktemp -d -p "${BENCH_DIR:-/dev/shm}")
trap 'rm -rf "$work"' EXIT
cd "$work"

cpu() {  # out file, command...: user + system CPU seconds, standard output to `out`
  python3 -c '
import os, sys
pid = os.fork()
if pid == 0:
    out = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    null = os.open("/dev/null", os.O_WRONLY)
    os.dup2(out, 1)
    os.dup2(null, 2)
    os.execvp(sys.argv[2], sys.argv[2:])
_, status, ru = os.wait4(pid, 0)
if status != 0:
    sys.exit("failed: " + " ".join(sys.argv[2:]))
print("%.6f" % (ru.ru_utime + ru.ru_stime))' "$@"
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

"$build/bench/snapfile_bench" --make-file apps.snp
request=(-SNAPSHOT applications -CFG apps.snp)
: > del.txt; : > text.txt; : > base_del.txt; : > base_text.txt
for ((r = 0; r < rounds; r++)); do
  cpu /dev/null "$build/dbprobe" "${request[@]}" >> del.txt
  cpu text.out "$build/dbprobe" "${request[@]}" --format text >> text.txt
  text_bytes=$(wc -c < text.out)
  if [ -n "$base" ]; then
    cpu /dev/null "$base/dbprobe" "${request[@]}" >> base_del.txt
    cpu text.out "$base/dbprobe" "${request[@]}" --format text >> base_text.txt
  fi
done
report() {  # name, DEL times, text times
  local d t
  d=$(median < "$2"); t=$(median < "$3")
  awk -v n="$1" -v d="$d" -v t="$t" 'BEGIN {
    printf "%-6s DEL alone %.3f s CPU, with --format text %.3f s: %.2fx (text part %.2fx the DEL run)\n",
           n, d, t, t / d, (t - d) / d }'
}
echo "$rounds paired rounds, medians; $(wc -l < dxcsv.del) DEL lines, $text_bytes bytes of text"
report this del.txt text.txt
if [ -n "$base" ]; then report base base_del.txt base_text.txt; fi

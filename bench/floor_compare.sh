#!/usr/bin/env bash
# CPU time of whole dbprobe processes against the I/O floor (io_floor_bench:
# the same input read in 1 MiB chunks, the same number of output bytes written
# in whole-line 64 KiB batches, and one write call per line with a heading
# line in the same write as the data line after it, the write calls the
# output file makes with DBPROBE_LINE_FLUSH=1), on tmpfs.
# Paired, alternating runs; medians of ROUNDS (default 7) rounds.
#   CASES="apps small events"  which inputs (default all three):
#     apps    a snapshot file of APPS (default 10,000) applications (3 APPS + 1 records, -CFG)
#     small   the same with only the first 3 fields of each group: 30,001 small
#             records, 1.4 MB of snapshot file giving 43 MB of output
#     events  EVENTS (default 999,997) + 3 event records over 100 MB files (-PATH)
#   BASE=dir  also runs the dbprobe of another build in each round (before/after)
#   VARIANT="ENV=VALUE"  also runs this build with that environment variable set
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$(cd "${BUILD:-$root/build}" && pwd)
base=${BASE:+$(cd "$BASE" && pwd)}
rounds=${ROUNDS:-7}
work=$(mktemp -d -p "${BENCH_DIR:-/dev/shm}")
trap 'rm -rf "$work"' EXIT
cd "$work"

cpu() {  # command...: prints user + system CPU seconds of the process (microseconds:
  # /usr/bin/time's hundredths are too coarse for the runs of a few hundredths)
  python3 -c '
import os, sys
pid = os.fork()
if pid == 0:
    null = os.open("/dev/null", os.O_WRONLY)
    os.dup2(null, 1)
    os.dup2(null, 2)
    os.execvp(sys.argv[1], sys.argv[1:])
_, _, ru = os.wait4(pid, 0)
print("%.6f" % (ru.ru_utime + ru.ru_stime))' "$@"
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
spread() {  # numerators denominators: "LOW-HIGH" of the paired ratios, one pair per round
  paste "$1" "$2" | awk '$2 > 0 {print $1/$2}' | sort -n |
    awk '{v[NR]=$1} END {printf "%.2f-%.2f", v[1], v[NR]}'
}

measure() {  # name, input files..., -- dbprobe args...
  local name=$1; shift
  local inputs=()
  while [ "$1" != "--" ]; do inputs+=("$1"); shift; done
  shift
  "$build/dbprobe" "$@" >/dev/null 2>&1 || true
  cp dxcsv.del reference.del
  "$build/bench/io_floor_bench" --sizes reference.del batch.sizes
  "$build/bench/io_floor_bench" --sizes reference.del line.sizes --per-line
  : >f.txt; : >g.txt
  : >a.txt; : >b.txt; : >c.txt; : >d.txt; : >e.txt
  for ((i = 0; i < rounds; i++)); do
    cpu "$build/dbprobe" "$@" >>a.txt
    # The floors as whole processes, measured like dbprobe (each side pays
    # for starting and ending a process; the write-call lengths are read from
    # a list), and from inside (the reads and writes alone).
    cpu "$build/bench/io_floor_bench" batch.sizes floor.del "${inputs[@]}" >>b.txt
    cpu "$build/bench/io_floor_bench" line.sizes floor.del "${inputs[@]}" >>c.txt
    "$build/bench/io_floor_bench" batch.sizes floor.del "${inputs[@]}" >>f.txt
    "$build/bench/io_floor_bench" line.sizes floor.del "${inputs[@]}" >>g.txt
    if [ -n "$base" ]; then cpu "$base/dbprobe" "$@" >>d.txt; fi
    if [ -n "${VARIANT:-}" ]; then cpu env "$VARIANT" "$build/dbprobe" "$@" >>e.txt; fi
  done
  local a b c
  a=$(median <a.txt); b=$(median <b.txt); c=$(median <c.txt)
  printf '%s: %d lines, %.1f MB of output\n' "$name" "$(wc -l <reference.del)" \
    "$(awk -v s="$(stat -c %s reference.del)" 'BEGIN{print s/1e6}')"
  awk -v a="$a" -v b="$b" -v c="$c" 'BEGIN {
    printf "  dbprobe %.3f s CPU; batch floor process %.3f s (ratio %.2f); per-line floor process %.3f s (ratio %.2f)\n", a, b, a/b, c, a/c }'
  # The spread: the ratio of each round's pair, lowest and highest.
  printf '  ratio per round: batch %s; per-line %s\n' "$(spread a.txt b.txt)" "$(spread a.txt c.txt)"
  awk -v a="$a" -v f="$(median <f.txt)" -v g="$(median <g.txt)" 'BEGIN {
    printf "  floors from inside (reads and writes alone): batch %.3f s (ratio %.2f); per-line %.3f s (ratio %.2f)\n", f, a/f, g, a/g }'
  if [ -n "$base" ]; then
    awk -v a="$a" -v d="$(median <d.txt)" 'BEGIN { printf "  BASE dbprobe %.3f s CPU (this build / BASE %.2f)\n", d, a/d }'
  fi
  if [ -n "${VARIANT:-}" ]; then
    awk -v a="$a" -v e="$(median <e.txt)" -v v="$VARIANT" 'BEGIN { printf "  with %s %.3f s CPU (this build / it %.2f)\n", v, e, a/e }'
  fi
  rm -f dxcsv.del reference.del floor.del batch.sizes line.sizes
}

for c in ${CASES:-apps small events}; do
  case $c in
    apps)
      "$build/bench/snapfile_bench" --make-file apps.snp "${APPS:-10000}"
      measure "snapshot file, ${APPS:-10000} applications ($(stat -c %s apps.snp) bytes)" apps.snp -- \
        -SNAPSHOT applications -CFG apps.snp
      rm -f apps.snp dx.DB2.snp ;;
    small)
      "$build/bench/snapfile_bench" --make-file small.snp "${APPS:-10000}" 3
      measure "snapshot file, ${APPS:-10000} applications of small records ($(stat -c %s small.snp) bytes)" \
        small.snp -- -SNAPSHOT applications -CFG small.snp
      rm -f small.snp dx.DB2.snp ;;
    events)
      "$build/dbprobe_evmon" -n "${EVENTS:-999997}" --version 7 --kinds stmt,xact,conn,table \
        --max-file-size 100000000 ev 2>/dev/null
      measure "event files, $((${EVENTS:-999997} + 3)) records" ev/*.evt -- -PATH ev
      rm -rf ev ;;
  esac
done

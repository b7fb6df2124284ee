#!/usr/bin/env bash
# Scrapes of dbprobe-exporter (a simulated instance of 10,000 applications,
# cap 100) beside node_exporter's on this machine: exposition size, wall time
# per scrape, the exporter process's CPU time per scrape, and its resident
# memory after the scrapes (now and at its peak), the scrapes made by four
# clients at once so that different HTTP workers take them.
#   bash bench/exporter_bench.sh [SCRAPES]     (after a build into build/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
scrapes=${1:-20}
exporter="${BUILD:-$root/build}/dbprobe-exporter"
scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Size, time and CPU of $scrapes scrapes of http://127.0.0.1:$2/metrics served by pid $3.
measure() {
  local name=$1 port=$2 pid=$3
  curl -sf "http://127.0.0.1:$port/metrics" >/dev/null  # warm up (first collection, scenario read)
  local t0 c0 t1 c1 bytes
  c0=$(cpu_ticks "$pid"); t0=$(date +%s%N)
  local clients=()
  for k in 1 2 3 4; do
    (for _ in $(seq $(( (scrapes + 3) / 4 ))); do curl -sf "http://127.0.0.1:$port/metrics" -o "$scratch/body$k"; done) &
    clients+=($!)
  done
  wait "${clients[@]}"
  cp "$scratch/body1" "$scratch/body"
  t1=$(date +%s%N); c1=$(cpu_ticks "$pid")
  local rss hwm
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status"); hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
  bytes=$(wc -c <"$scratch/body")
  local hz; hz=$(getconf CLK_TCK)
  awk -v n="$name" -v b="$bytes" -v s="$(grep -vc '^#' "$scratch/body")" -v w=$(( (t1 - t0) / scrapes / 1000 )) \
      -v c="$(( (c1 - c0) ))" -v hz="$hz" -v k="$scrapes" \
      -v rss="$rss" -v hwm="$hwm" \
      'BEGIN { printf "%-16s %10d bytes %7d samples %8.1f ms/scrape (wall) %8.1f ms CPU/scrape %6.1f MB resident (peak %.1f MB)\n", n, b, s, w / 1000, c * 1000 / hz / k, rss / 1024, hwm / 1024 }'
}

python3 - "$scratch/many.scenario" <<'PY'
import sys
lines = ["fill_counters", "group db2", "end", "group dbase", "  input_db_alias SAMPLE", "  db_name SAMPLE"]
for i in range(10000):
    lines += ["  group appl", f"    rows_read {i * 37 % 100003}", "    group appl_info",
              f"      appl_id *LOCAL.DB2.{100000 + i}", f"      appl_name app{i % 50}",
              "      auth_id DB2INST1", "    end", "  end"]
lines.append("end")
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY

port=$(free_port)
(cd "$scratch" && DBPROBE_DB2_SCENARIO="$scratch/many.scenario" exec "$exporter" --listen "127.0.0.1:$port" \
   --min-interval 0 2>/dev/null) &
pids+=($!)
sleep 0.5
measure dbprobe-exporter "$port" "${pids[-1]}"

if command -v prometheus-node-exporter >/dev/null; then
  port=$(free_port)
  prometheus-node-exporter --web.listen-address="127.0.0.1:$port" >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  measure node_exporter "$port" "${pids[-1]}"
else
  echo "node_exporter: not installed (apt-get install prometheus-node-exporter to compare)"
fi

#!/usr/bin/env bash
# Capacity of one exporter watching many DB2 instances (/probe), and of
# VictoriaMetrics storing what they give:
#  - for 10 and 100 targets (simulated instances of the built-in kind, each
#    on a node of its own): exporter CPU per target per scrape, resident memory,
#    series per target;
#  - the series of one target of 10,000 applications (cap 100);
#  - VictoriaMetrics: ROUNDS scrapes of every target imported 15 s apart,
#    then its bytes per sample from its own metrics (vm_data_size_bytes over
#    vm_rows) and the samples per second a 15 s interval would send.
#   bash bench/exporter_fleet_bench.sh [ROUNDS]   (after a build into build/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds=${1:-40}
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
hz=$(getconf CLK_TCK)

cp "$root/tests/data/exporter_apps.scenario" "$scratch/small.scenario"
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

# Starts an exporter over `targets` (file); its port in $port, its pid in $pid.
start() {
  port=$(free_port)
  (cd "$scratch" && DBPROBE_DB2_ACTIVITY=1 exec "$exporter" --listen "127.0.0.1:$port" --targets "$1" 2>/dev/null) &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$port/-/healthy" && break; sleep 0.1; done
}

for n in 10 100; do
  : >"$scratch/targets$n"
  for i in $(seq "$n"); do echo "t$i node=N$i scenario=small.scenario min_interval=0" >>"$scratch/targets$n"; done
  start "$scratch/targets$n"
  for i in $(seq "$n"); do curl -sf -o /dev/null "http://127.0.0.1:$port/probe?target=t$i"; done  # warm up
  c0=$(cpu_ticks "$pid"); t0=$(date +%s%N)
  scrapes=0
  for _ in 1 2 3; do
    for i in $(seq "$n"); do curl -sf -o "$scratch/probe" "http://127.0.0.1:$port/probe?target=t$i"; scrapes=$((scrapes + 1)); done
  done
  t1=$(date +%s%N); c1=$(cpu_ticks "$pid")
  series=$(grep -vc '^#' "$scratch/probe")
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  awk -v n="$n" -v c=$((c1 - c0)) -v hz="$hz" -v k="$scrapes" -v w=$(( (t1 - t0) / 1000 )) -v s="$series" -v rss="$rss" \
    'BEGIN { printf "%3d targets: %6.2f ms CPU per target per scrape, %6.1f ms wall, %4d series per target, %6.1f MB resident\n", n, c * 1000 / hz / k, w / 1000 / k, s, rss / 1024 }'
  if [ "$n" = 100 ]; then
    big_port=$port
  fi
done

echo "big node=BIG scenario=many.scenario min_interval=0" >"$scratch/targets_big"
start "$scratch/targets_big"
curl -sf -o "$scratch/default" "http://127.0.0.1:$port/metrics"  # the built-in instance, before any attach
echo "the built-in instance (default target): $(grep -vc '^#' "$scratch/default") series"
curl -sf -o "$scratch/big" "http://127.0.0.1:$port/probe?target=big"
echo "10,000 applications (cap 100): $(grep -vc '^#' "$scratch/big") series per target"

if ! command -v victoria-metrics >/dev/null; then
  echo "VictoriaMetrics: not installed (apt-get install victoria-metrics)"
  exit 0
fi
vm_port=$(free_port)
victoria-metrics -httpListenAddr="127.0.0.1:$vm_port" -storageDataPath="$scratch/vm" -retentionPeriod=1y \
  >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$vm_port/health" && break; sleep 0.1; done
now=$(( $(date +%s) - rounds * 15 ))
for r in $(seq "$rounds"); do
  ts=$(( (now + r * 15) * 1000 ))
  for i in $(seq 100); do
    curl -sf "http://127.0.0.1:$big_port/probe?target=t$i" | grep -v '^#' | sed "s/\$/ $ts/" |
      sed "s/^\([a-zA-Z_:][a-zA-Z0-9_:]*\)\({\)/\1{instance=\"t$i\",/; t; s/^\([a-zA-Z_:][a-zA-Z0-9_:]*\) /\1{instance=\"t$i\"} /" \
      >>"$scratch/import.txt"
  done
  curl -sf --data-binary @"$scratch/import.txt" "http://127.0.0.1:$vm_port/api/v1/import/prometheus"
  : >"$scratch/import.txt"
done
curl -sf -o /dev/null "http://127.0.0.1:$vm_port/internal/force_flush" || true
sleep 2
curl -sf -o /dev/null "http://127.0.0.1:$vm_port/internal/force_merge" || true
sleep 3
curl -sf "http://127.0.0.1:$vm_port/metrics" >"$scratch/vm_metrics"
rows=$(awk '/^vm_rows\{/ {s += $2} END {print s}' "$scratch/vm_metrics")
bytes=$(awk '/^vm_data_size_bytes\{/ {s += $2} END {print s}' "$scratch/vm_metrics")
awk -v rows="$rows" -v bytes="$bytes" -v s="$series" -v r="$rounds" \
  'BEGIN { printf "VictoriaMetrics: %d samples stored (%d rounds of 100 targets), %d bytes: %.2f bytes per sample; %.0f samples/s per 100 targets at 15 s\n", rows, r, bytes, bytes / rows, s * 100 / 15 }'

#!/usr/bin/env bash
# The exporter against a real Prometheus server: the exporter on a free
# loopback port with the simulated instance's activity on, Prometheus
# scraping it every second into a scratch data directory. After three scrapes
# Prometheus's HTTP API must show up{job="dbprobe"} = 1 and a positive rate()
# of a counter; promtool must accept a scrape, the example configuration and
# the example alert rules. Both processes are stopped whatever the outcome;
# the whole test gives up after 60 seconds. Exit 77 (skipped) without Prometheus.
#   prometheus_test.sh EXPORTER EXAMPLES_DIR
set -uo pipefail
exporter=$1
examples=$2
if ! command -v prometheus >/dev/null || ! command -v promtool >/dev/null; then
  echo "SKIPPED: prometheus/promtool not installed (scripts/deps.sh installs the Debian package prometheus)"
  exit 77
fi
for tool in curl python3; do
  if ! command -v $tool >/dev/null; then echo "SKIPPED: $tool not installed"; exit 77; fi
done

scratch=$(mktemp -d)
exporter_pid=""
prometheus_pid=""
stop() {
  for pid in $prometheus_pid $exporter_pid; do
    kill -TERM "$pid" 2>/dev/null
  done
  for pid in $prometheus_pid $exporter_pid; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$scratch"
}
trap stop EXIT
deadline=$((SECONDS + 60))
fail() {
  echo "FAILED: $*"
  echo "--- exporter log"; cat "$scratch/exporter.log" 2>/dev/null | tail -20
  echo "--- prometheus log"; tail -20 "$scratch/prometheus.log" 2>/dev/null
  exit 1
}

# The examples first: they need no running process.
promtool check config "$examples/prometheus.yml" || fail "promtool check config"
promtool check rules "$examples/rules.yml" || fail "promtool check rules"
python3 -m json.tool "$examples/grafana-dashboard.json" >/dev/null || fail "dashboard JSON"

# The exporter on any free port; it logs the port it bound.
(cd "$scratch" && DBPROBE_DB2_ACTIVITY=1 exec "$exporter" --listen 127.0.0.1:0 --min-interval 0 \
   2>"$scratch/exporter.log") &
exporter_pid=$!
exporter_port=""
while [ -z "$exporter_port" ] && [ $SECONDS -lt $deadline ]; do
  exporter_port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$scratch/exporter.log")
  [ -n "$exporter_port" ] || sleep 0.1
done
[ -n "$exporter_port" ] || fail "the exporter did not start"

curl -sf "http://127.0.0.1:$exporter_port/metrics" >"$scratch/scrape.txt" || fail "scrape"
promtool check metrics <"$scratch/scrape.txt" || fail "promtool check metrics"

prom_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$scratch/prometheus.yml" <<CONF
global:
  scrape_interval: 1s
  scrape_timeout: 1s
scrape_configs:
  - job_name: dbprobe
    static_configs:
      - targets: ['127.0.0.1:$exporter_port']
CONF
prometheus --config.file="$scratch/prometheus.yml" --storage.tsdb.path="$scratch/data" \
  --web.listen-address="127.0.0.1:$prom_port" --log.level=warn >"$scratch/prometheus.log" 2>&1 &
prometheus_pid=$!

# The number of results of an instant query whose value is positive.
positive() {
  curl -sf --get "http://127.0.0.1:$prom_port/api/v1/query" --data-urlencode "query=$1" |
    python3 -c 'import json, sys
d = json.load(sys.stdin)
print(sum(1 for r in d["data"]["result"] if float(r["value"][1]) > 0))' 2>/dev/null || echo 0
}

until [ "$(positive 'count_over_time(up{job="dbprobe"}[1m]) >= 3')" -ge 1 ] 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "Prometheus did not scrape the exporter three times within 60 s"
  kill -0 $prometheus_pid 2>/dev/null || fail "prometheus exited"
  sleep 0.5
done
[ "$(positive 'up{job="dbprobe"} == 1')" -eq 1 ] || fail 'up{job="dbprobe"} is not 1'
[ "$(positive 'dbprobe_up{job="dbprobe"}')" -eq 1 ] || fail "dbprobe_up is not 1"
until [ "$(positive 'rate(db2_database_rows_read_total{job="dbprobe",db="SAMPLE"}[1m])')" -ge 1 ]; do
  [ $SECONDS -lt $deadline ] || fail "no positive rate() of db2_database_rows_read_total"
  sleep 0.5
done
echo "OK: Prometheus scraped the exporter on port $exporter_port: up is 1 and rows read rise"

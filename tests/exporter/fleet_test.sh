#!/usr/bin/env bash
# A fleet through one exporter into a store that scales out, all on loopback:
# the exporter with three targets (two simulated instances of their own, one
# unreachable node), a real Prometheus scraping each through /probe (with the
# example rules) and remote-writing to a real VictoriaMetrics, and a real
# Alertmanager sending to a webhook receiver (a python3 listener here).
# VictoriaMetrics' query API must return DB2 series of both reachable targets
# and the webhook must receive DB2ExporterCannotReachDB2 for the unreachable
# one. Every process is stopped whatever the outcome; the test gives up after
# 60 seconds. Exit 77 (skipped), saying which, when a program is missing.
#   fleet_test.sh EXPORTER EXAMPLES_DIR TEST_DATA_DIR
set -uo pipefail
exporter=$1
examples=$2
data=$3
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null && return 0
  done
  echo "SKIPPED: $1 not installed (scripts/deps.sh installs the test packages)"
  exit 77
}
need prometheus
need victoria-metrics
need prometheus-alertmanager alertmanager
need curl
need python3
alertmanager=$(command -v prometheus-alertmanager || command -v alertmanager)

scratch=$(mktemp -d)
pids=()
stop() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do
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
  for log in exporter prometheus victoria alertmanager webhook; do
    echo "--- $log log"; tail -15 "$scratch/$log.log" 2>/dev/null
  done
  exit 1
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
wait_http() {  # URL: until it answers 200 or the deadline
  until curl -sf -o /dev/null "$1"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# The exporter: two targets with instances of their own, one unreachable.
cp "$data/exporter_apps.scenario" "$scratch/apps.scenario"
cat >"$scratch/targets" <<CONF
alpha node=DB2ALPHA scenario=apps.scenario min_interval=0
beta node=DB2BETA scenario=apps.scenario min_interval=0
lost node=NOWHERE min_interval=0
CONF
(cd "$scratch" && DBPROBE_DB2_ACTIVITY=1 exec "$exporter" --listen 127.0.0.1:0 --targets "$scratch/targets" \
   2>"$scratch/exporter.log") &
pids+=($!)
exporter_port=""
while [ -z "$exporter_port" ] && [ $SECONDS -lt $deadline ]; do
  exporter_port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$scratch/exporter.log")
  [ -n "$exporter_port" ] || sleep 0.1
done
[ -n "$exporter_port" ] || fail "the exporter did not start"

# The webhook receiver: appends every body it is sent to a file.
hook_port=$(free_port)
python3 - "$hook_port" "$scratch/alerts.json" >"$scratch/webhook.log" 2>&1 <<'PY' &
import http.server, sys
port, out = int(sys.argv[1]), sys.argv[2]
class Hook(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with open(out, "ab") as f:
            f.write(body + b"\n")
        self.send_response(200)
        self.end_headers()
    def do_GET(self):
        self.send_response(200)
        self.end_headers()
http.server.HTTPServer(("127.0.0.1", port), Hook).serve_forever()
PY
pids+=($!)

vm_port=$(free_port)
victoria-metrics -httpListenAddr="127.0.0.1:$vm_port" -storageDataPath="$scratch/vm" -retentionPeriod=1d \
  -search.latencyOffset=0s >"$scratch/victoria.log" 2>&1 &
pids+=($!)

am_port=$(free_port)
am_cluster=$(free_port)
cat >"$scratch/alertmanager.yml" <<CONF
route:
  receiver: hook
  group_wait: 0s
  group_interval: 1s
  repeat_interval: 1h
receivers:
  - name: hook
    webhook_configs:
      - url: http://127.0.0.1:$hook_port/
CONF
"$alertmanager" --config.file="$scratch/alertmanager.yml" --storage.path="$scratch/am" \
  --web.listen-address="127.0.0.1:$am_port" --cluster.listen-address="127.0.0.1:$am_cluster" \
  --log.level=warn >"$scratch/alertmanager.log" 2>&1 &
pids+=($!)

# The example rules, without their waiting times, so that alerts fire at once.
sed 's/^\(\s*\)for: .*/\1for: 0s/' "$examples/rules.yml" >"$scratch/rules.yml"
prom_port=$(free_port)
cat >"$scratch/prometheus.yml" <<CONF
global:
  scrape_interval: 1s
  scrape_timeout: 1s
  evaluation_interval: 1s
rule_files: [rules.yml]
alerting:
  alertmanagers:
    - static_configs:
        - targets: ['127.0.0.1:$am_port']
remote_write:
  - url: http://127.0.0.1:$vm_port/api/v1/write
    queue_config: {batch_send_deadline: 1s}
scrape_configs:
  - job_name: dbprobe_targets
    metrics_path: /probe
    static_configs:
      - targets: [alpha, beta, lost]
    relabel_configs:
      - source_labels: [__address__]
        target_label: __param_target
      - source_labels: [__param_target]
        target_label: instance
      - target_label: __address__
        replacement: 127.0.0.1:$exporter_port
CONF
wait_http "http://127.0.0.1:$vm_port/health" || fail "VictoriaMetrics did not start"
wait_http "http://127.0.0.1:$am_port/-/ready" || fail "Alertmanager did not start"
(cd "$scratch" && exec prometheus --config.file="$scratch/prometheus.yml" --storage.tsdb.path="$scratch/data" \
   --web.listen-address="127.0.0.1:$prom_port" --log.level=warn >"$scratch/prometheus.log" 2>&1) &
pids+=($!)

# Instances with a series in VictoriaMetrics for `query`, comma-separated.
instances() {
  curl -sf --get "http://127.0.0.1:$vm_port/api/v1/query" --data-urlencode "query=$1" |
    python3 -c 'import json, sys
print(",".join(sorted({r["metric"].get("instance", "") for r in json.load(sys.stdin)["data"]["result"]})))' 2>/dev/null
}
stored=""
while [ $SECONDS -lt $deadline ]; do
  stored=$(instances 'db2_application_rows_read_total')
  [ "$stored" = "alpha,beta" ] && break
  sleep 1
done
[ "$stored" = "alpha,beta" ] || fail "VictoriaMetrics holds DB2 series of '$stored', not of alpha and beta"
[ "$(instances 'dbprobe_up == 0')" = "lost" ] || fail "dbprobe_up 0 of the unreachable target not stored"

until grep -q '"alertname":"DB2ExporterCannotReachDB2"' "$scratch/alerts.json" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "the webhook received no DB2ExporterCannotReachDB2 alert"
  sleep 0.5
done
python3 - "$scratch/alerts.json" <<'PY' || fail "the alert does not name the unreachable target alone"
import json, sys
names = set()
for line in open(sys.argv[1]):
    if line.strip():
        for a in json.loads(line)["alerts"]:
            if a["labels"]["alertname"] == "DB2ExporterCannotReachDB2":
                names.add(a["labels"]["instance"])
sys.exit(0 if names == {"lost"} else 1)
PY
# No password or credential reached a URL or a log.
grep -q "password" "$scratch/exporter.log" && fail "the exporter logged a password"
echo "PASSED: VictoriaMetrics holds alpha and beta; the webhook got the alert for lost ($((SECONDS)) s)"

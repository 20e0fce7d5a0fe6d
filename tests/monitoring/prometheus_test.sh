#!/usr/bin/env bash
# A real Prometheus scrapes two headless nodes on localnet: both targets up, a job each counted,
# and the exposition passes promtool's own check.
#   prometheus_test.sh BIN_DIR     (the build's bin folder: quenlonetwork, localnet, make_session)
# Opens the local profile's ports (18080-18084) and 19464-19466 on 127.0.0.1: run it in a network
# namespace of its own when others run tests beside it.
set -euo pipefail
bin="$1"
for tool in prometheus promtool curl; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup.sh installs prometheus)"; exit 77; }
done
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.log; do echo "--- $(basename "$f")" >&2; tail -15 "$f" >&2; done
  exit 1
}
# Polls `condition` (a shell command) every half second for up to `seconds`.
wait_for() {
  local seconds="$1"; shift
  for _ in $(seq 1 $((seconds * 2))); do
    if eval "$@"; then return 0; fi
    sleep 0.5
  done
  return 1
}

"$bin/localnet" --port 18080 --ws-port 18081 --x-port 18082 --x-web-port 18083 --ic-port 18084 --auto-register >"$work/localnet.log" 2>&1 &
pids+=($!)
wait_for 20 'curl -sf http://127.0.0.1:18080/_control/ws/clients >/dev/null' || fail "localnet did not start"

printf 'correct horse battery\n' >"$work/passphrase"
chmod 600 "$work/passphrase"
ports=(19464 19465)
for i in 0 1; do
  home="$work/node$i"
  mkdir -p "$home/run"; chmod 700 "$home/run"
  "$bin/make_session" "$home/node.session" "$work/passphrase" "metrics_node_$i" >"$home/principal" || fail "make_session"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u NOTIFY_SOCKET HOME="$home" XDG_DATA_HOME="$home/data" \
      XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" \
      "$bin/quenlonetwork" --headless --session-file "$home/node.session" --passphrase-file "$work/passphrase" \
      --metrics-port "${ports[$i]}" >"$work/node$i.log" 2>&1 &
  pids+=($!)
done
wait_for 60 '[ "$(curl -s http://127.0.0.1:18080/_control/ws/clients | python3 -c "import json,sys; print(json.load(sys.stdin)[\"registered\"])")" = 2 ]' \
  || fail "the two nodes did not register"

# The exposition as Prometheus' own checker sees it (lint problems are failures too).
for port in "${ports[@]}"; do
  curl -sf "http://127.0.0.1:$port/metrics" >"$work/metrics-$port.txt" || fail "no metrics on $port"
  promtool check metrics <"$work/metrics-$port.txt" >"$work/promtool-$port.log" 2>&1 || fail "promtool check metrics ($port): $(cat "$work/promtool-$port.log")"
done
# Only the loopback: the endpoint is not on another address of the machine.
if ip -4 -o addr show scope global 2>/dev/null | grep -q inet; then
  other="$(ip -4 -o addr show scope global | awk '{print $4}' | cut -d/ -f1 | head -1)"
  # Told by what answers, not by whether anything does: a proxy on the way may answer any address.
  curl -s --max-time 2 "http://$other:${ports[0]}/metrics" >"$work/other.txt" 2>/dev/null || true
  if grep -q "^# TYPE " "$work/other.txt"; then fail "the metrics answer on $other"; fi
fi

cat >"$work/prometheus.yml" <<YAML
global:
  scrape_interval: 1s
  scrape_timeout: 1s
scrape_configs:
  - job_name: quenlo-nodes
    static_configs:
      - targets: ["127.0.0.1:${ports[0]}", "127.0.0.1:${ports[1]}"]
YAML
promtool check config "$work/prometheus.yml" >"$work/promtool-config.log" 2>&1 || fail "promtool check config"
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" --web.listen-address=127.0.0.1:19466 \
  >"$work/prometheus.log" 2>&1 &
pids+=($!)
query() { curl -sf --data-urlencode "query=$1" http://127.0.0.1:19466/api/v1/query; }
# How many series the query gives whose value is `value`.
count_with() { query "$1" | python3 -c "import json,sys; r=json.load(sys.stdin)['data']['result']; print(sum(1 for s in r if float(s['value'][1]) == float('$2')))"; }
wait_for 60 '[ "$(count_with up 1 2>/dev/null)" = 2 ]' || fail "the two targets are not up in Prometheus"
echo "prometheus: both targets up"

# One job for each node: both counted, each by its own node.
for i in 1 2; do
  curl -sf -XPOST http://127.0.0.1:18080/_control/ws/job -d '{"job":{"type":"HTML","url":"http://127.0.0.1:18083/plain"},"reward":0.25}' >/dev/null
done
wait_for 90 '[ "$(count_with "sum(quenlo_node_jobs_total{outcome=\"sent\"})" 4 2>/dev/null)" = 1 ]' \
  || fail "Prometheus did not count the jobs: $(query 'quenlo_node_jobs_total{outcome="sent",kind="page"}')"
[ "$(count_with 'quenlo_node_jobs_total{outcome="sent",kind="page"}' 2)" = 2 ] || fail "each node did not count its two jobs"
[ "$(count_with 'quenlo_node_channel_state{state="registered"}' 1)" = 2 ] || fail "the channel state of the nodes"
[ "$(count_with 'quenlo_node_job_duration_seconds_count{kind="page"}' 2)" = 2 ] || fail "the job durations"
echo "prometheus: $(query 'sum(quenlo_node_jobs_total{outcome="sent"})' | python3 -c "import json,sys; print(json.load(sys.stdin)['data']['result'][0]['value'][1])") jobs sent, counted across both nodes"
echo "prometheus: passed"

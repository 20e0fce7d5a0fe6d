#!/usr/bin/env bash
# The compose file's nodes under the distribution's podman-compose: deploy/compose/compose.yaml as
# it is, beside the secret files an operator puts there, brought up with the image this run's
# ContainerImage test built; each node registers at a backend and drains on `podman-compose stop`.
#   compose_test.sh SOURCE_DIR BUILD_DIR
# Root only. The nodes run on the compose project's own network, as they would anywhere; the
# package is built for the local profile, whose backend is on 127.0.0.1, so each node gets a
# localnet of its own on the loopback of its container's network namespace (started beside it with
# nsenter). The project, and with it every container, network and volume, has a name of this run's
# own, so two runs at once on one machine do not meet.
set -euo pipefail
src="$1"; build="$2"; bin="$build/bin"
work="$(mktemp -d /var/tmp/quenlo-compose-test.XXXXXX)"
source "$src/tests/container/lib.sh"
project=""; pids=()
compose() { (cd "$work/compose" && podman-compose -p "$project" "$@"); }
cleanup() {
  if [ -n "$project" ]; then
    compose down -t 0 -v >"$work/down.log" 2>&1 || true
    podman network rm -f "${project}_default" >/dev/null 2>&1 || true
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
[ "$(id -u)" -eq 0 ] || skip "running the image needs root"
for tool in podman podman-compose nsenter curl; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
[ -f "$build/container-image" ] || skip "no image: the ContainerImage test did not build one (it says why)"
podman_settings
started=$SECONDS
project="qn-compose-$(run_id)"
nodes=(alpha beta)

# The compose file and beside it each node's session file and passphrase, owned by the image's user
# and readable by it alone, as the file's own instructions say.
mkdir -p "$work/compose"
cp "$src/deploy/compose/compose.yaml" "$work/compose/compose.yaml"
printf 'correct horse battery\n' >"$work/passphrase"; chmod 600 "$work/passphrase"
for node in "${nodes[@]}"; do
  "$bin/make_session" "$work/compose/$node.session" "$work/passphrase" "compose_$node" >"$work/$node.principal" || fail "make_session"
  cp "$work/passphrase" "$work/compose/$node.passphrase"
done
chown 10001:10001 "$work"/compose/*.session "$work"/compose/*.passphrase
chmod 0400 "$work"/compose/*.session "$work"/compose/*.passphrase

QUENLO_IMAGE="$(cat "$build/container-image")" compose up -d >"$work/up.log" 2>&1 || fail "podman-compose up"
container_of() {
  podman ps -a --filter "label=io.podman.compose.project=$project" --filter "label=com.docker.compose.service=$1" --format '{{.Names}}'
}
# Each node's backend, in its container's network namespace.
declare -A name netns
for node in "${nodes[@]}"; do
  name[$node]="$(container_of "$node")"
  [ -n "${name[$node]}" ] || fail "podman-compose made no container for $node"
  pid="$(podman inspect --format '{{.State.Pid}}' "${name[$node]}")"
  [ "$pid" -gt 0 ] && [ -e "/proc/$pid/ns/net" ] || { keep_logs "${name[$node]}" "$node"; fail "$node is not running ($(podman inspect --format "{{.State.Status}} {{.State.ExitCode}}" "${name[$node]}"))"; }
  nsenter --net="/proc/$pid/ns/net" "$bin/localnet" --port 18080 --ws-port 18081 --x-port 18082 --x-web-port 18083 --ic-port 18084 \
    --auto-register >"$work/$node-localnet.log" 2>&1 &
  pids+=($!)
  # The namespace as localnet holds it (it outlives the container's own processes).
  netns[$node]="/proc/$!/ns/net"
done
# What the node's own backend says or does (the control calls of localnet).
backend() { local node="$1"; shift; nsenter --net="${netns[$node]}" curl -s "$@"; }
registered() { backend "$1" http://127.0.0.1:18080/_control/ws/clients | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["registered"])'; }

for node in "${nodes[@]}"; do
  c="${name[$node]}"
  wait_for 120 "logs_have $c 'node registered on the job channel: ready'" || { keep_logs "$c" "$node"; fail "$node did not register"; }
  [ "$(registered "$node")" = 1 ] || fail "$node's backend does not have its registration"
  podman exec "$c" quenlonetwork health --ready >"$work/$node-ready.log" 2>&1 || fail "$node is not ready: $(cat "$work/$node-ready.log")"
  podman exec "$c" quenlonetwork status --json >"$work/status.json" 2>&1
  grep -q "\"principal\":\"$(cat "$work/$node.principal")\"" "$work/status.json" || fail "$node does not run with its own secret"
  [ "$(podman inspect --format '{{.HostConfig.ShmSize}}' "$c")" = $((512 * 1024 * 1024)) ] || fail "$node's /dev/shm is not the compose file's"
done
# A job for each, then the stop an operator gives: both drain, send their results and end with 0.
for node in "${nodes[@]}"; do
  backend "$node" -f -XPOST http://127.0.0.1:18080/_control/ws/job \
    -d "{\"job\":{\"type\":\"HTML\",\"url\":\"http://127.0.0.1:18083/plain\",\"job_id\":\"compose-$node\"},\"reward\":0.25}" >/dev/null \
    || fail "no job for $node"
done
for node in "${nodes[@]}"; do
  wait_for 60 "logs_have ${name[$node]} 'job compose-$node received'" || { keep_logs "${name[$node]}" "$node"; fail "$node got no job"; }
done
compose stop -t 45 >"$work/stop.log" 2>&1 || fail "podman-compose stop"
for node in "${nodes[@]}"; do
  c="${name[$node]}"
  [ "$(podman inspect --format '{{.State.Status}} {{.State.ExitCode}}' "$c")" = "exited 0" ] \
    || { keep_logs "$c" "$node"; fail "$node did not end with 0 ($(podman inspect --format '{{.State.Status}} {{.State.ExitCode}}' "$c"))"; }
  logs_have "$c" "stopping: drained" || { keep_logs "$c" "$node"; fail "$node did not drain"; }
  backend "$node" http://127.0.0.1:18080/_control/ws/received >"$work/received.json"
  /usr/bin/python3 -c 'import json, sys; sys.exit(not any("TWITTER_SCRAPE_RESULT" in f and sys.argv[2] in f for f in json.load(open(sys.argv[1]))))' \
    "$work/received.json" "\"compose-$node\"" || fail "$node's result did not reach its backend"
done
echo "compose: podman-compose $(podman-compose version 2>/dev/null | sed -n "s/.*version  *//p" | head -1): ${#nodes[@]} nodes registered, ran a job each and drained on a stop; $((SECONDS - started)) s"
echo "compose: passed"

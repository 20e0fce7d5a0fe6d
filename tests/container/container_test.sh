#!/usr/bin/env bash
# The node's container image under podman (the image this run's ContainerImage test built from the
# build's own package): one node in it registering at localnet and draining on a stop, then the
# Kubernetes manifest's two nodes under `podman kube play`, registering and draining.
#   container_test.sh SOURCE_DIR BUILD_DIR
# Root only. Opens the local profile's ports on 127.0.0.1 (the containers share the test's network:
# run it in a namespace of its own beside others). Its containers and pods have names of this run's
# own, so two runs at once on one machine do not meet.
set -euo pipefail
src="$1"; build="$2"; bin="$build/bin"
work="$(mktemp -d /var/tmp/quenlo-container-test.XXXXXX)"
source "$src/tests/container/lib.sh"
pids=(); single=""
cleanup() {
  [ -n "$single" ] && podman rm -f -v -t 0 "$single" >/dev/null 2>&1 || true
  [ -f "$work/pods.yaml" ] && podman kube play --down "$work/pods.yaml" >/dev/null 2>&1 || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
[ "$(id -u)" -eq 0 ] || skip "running the image needs root"
for tool in podman curl; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
/usr/bin/python3 -c 'import yaml' 2>/dev/null || skip "python3-yaml is not installed (scripts/setup.sh installs it)"
[ -f "$build/container-image" ] || skip "no image: the ContainerImage test did not build one (it says why)"
tag="$(cat "$build/container-image")"
id="$(run_id)"
single="qn-single-$id"
podman_settings

# 1. The image.
started=$SECONDS
size="$(podman image inspect --format '{{.Size}}' "$tag")"
[ "$(podman image inspect --format '{{.Config.User}}' "$tag")" = "10001:10001" ] || fail "the image does not run as its non-root user"
podman image inspect --format '{{json .Config.Healthcheck}}' "$tag" >"$work/healthcheck.json"
grep -q '"health","--live"' "$work/healthcheck.json" || fail "no health check in the image"

# localnet on the local profile's ports, which the package's node (built for it) reaches.
"$bin/localnet" --port 18080 --ws-port 18081 --x-port 18082 --x-web-port 18083 --ic-port 18084 --auto-register >"$work/localnet.log" 2>&1 &
pids+=($!)
wait_for 20 'curl -sf http://127.0.0.1:18080/_control/ws/clients >/dev/null' || fail "localnet did not start"
registered() { curl -s http://127.0.0.1:18080/_control/ws/clients | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["registered"])'; }

# Session files of nodes of their own; the secret folders as Kubernetes mounts them: root's files
# that others may read.
printf 'correct horse battery\n' >"$work/passphrase"; chmod 600 "$work/passphrase"
for node in single quenlo-node-alpha quenlo-node-beta; do
  mkdir -p "$work/secrets/$node"
  "$bin/make_session" "$work/secrets/$node/session" "$work/passphrase" "${node//-/_}" >"$work/secrets/$node.principal" || fail "make_session"
  cp "$work/passphrase" "$work/secrets/$node/passphrase"
  chmod 644 "$work/secrets/$node"/*
done

# 2. One node in the image: registers, answers its health check, runs a job, drains on a stop.
podman run -d --name "$single" --network host -v "$work/secrets/single:/run/secrets/quenlo:ro" "$tag" >"$work/run.log" 2>&1 \
  || fail "podman run"
wait_for 90 'logs_have "$single" "node registered on the job channel: ready"' || { keep_logs "$single" single; fail "the node in the container did not register"; }
[ "$(registered)" = 1 ] || fail "localnet does not have the node's registration"
logs_have "$single" "/dev/shm has 64000 KiB: the web engine keeps its shared memory in /tmp" || fail "the small /dev/shm was not noticed"
[ "$(podman exec "$single" cat /proc/1/comm)" = tini ] || fail "tini is not the container's init"
[ "$(podman exec "$single" id -u)" = 10001 ] || fail "the node does not run as its own user"
podman healthcheck run "$single" >"$work/health.log" 2>&1 || fail "the image's health check fails"
podman exec "$single" quenlonetwork health --ready >/dev/null || fail "the node is not ready"
curl -sf -XPOST http://127.0.0.1:18080/_control/ws/job -d '{"job":{"type":"HTML","url":"http://127.0.0.1:18083/plain","job_id":"in-a-box"},"reward":0.25}' >/dev/null
wait_for 60 'podman exec "$single" quenlonetwork status >"$work/status.txt" 2>&1; grep -q "1 sent today" "$work/status.txt"' || fail "the job in the container was not sent"
# The node's memory in the container: the proportional set size of its processes, once idle.
pss=0
for hpid in $(podman top "$single" hpid | tail -n +2); do
  kib="$(awk '/^Pss:/ {print $2}' "/proc/$hpid/smaps_rollup" 2>/dev/null || echo 0)"
  pss=$((pss + ${kib:-0}))
done
processes="$(podman top "$single" hpid | tail -n +2 | wc -l)"
echo "container: a node after one job: $((pss / 1024)) MiB PSS in $processes processes (tini, the node, the engine's helpers)"
podman stop -t 40 "$single" >/dev/null
[ "$(podman inspect --format '{{.State.ExitCode}}' "$single")" = 0 ] || fail "the node did not end with 0 on a stop"
logs_have "$single" "stopping: drained" || fail "the node did not drain on the stop"
podman rm -v "$single" >/dev/null # and the anonymous volume of the image's data folder

# 3. The Kubernetes manifest's nodes under podman kube play: both register, then drain. Each
# StatefulSet's pod is named after it and this run ("quenlo-node-alpha-<run>").
before="$(registered)"
nodes=(quenlo-node-alpha quenlo-node-beta)
/usr/bin/python3 "$src/tests/container/kube_pods.py" "$src/deploy/kubernetes/quenlo-nodes.yaml" "$tag" "$work" "$id" >"$work/pods.yaml" \
  || fail "kube_pods.py"
podman kube play --network host "$work/pods.yaml" >"$work/kube.log" 2>&1 || fail "podman kube play"
for node in "${nodes[@]}"; do
  c="$node-$id-node"
  wait_for 90 "logs_have $c 'node registered on the job channel: ready'" || { keep_logs "$c" "$node"; fail "$node did not register"; }
  podman exec "$c" quenlonetwork health --ready >"$work/$node-ready.log" 2>&1 || fail "$node is not ready: $(cat "$work/$node-ready.log")"
  podman exec "$c" quenlonetwork status --json >"$work/status.json" 2>&1
  grep -q "\"principal\":\"$(cat "$work/secrets/$node.principal")\"" "$work/status.json" || fail "$node does not run with its own secret"
done
wait_for 30 '[ "$(registered)" = 2 ]' || fail "localnet does not have both registrations ($(registered))"
# A job for each, then the stop the manifest's preStop hook would give: both drain and end with 0.
curl -sf -XPOST http://127.0.0.1:18080/_control/ws/job -d '{"job":{"type":"HTML","url":"http://127.0.0.1:18083/plain"},"reward":0.25}' >/dev/null
for node in "${nodes[@]}"; do
  wait_for 30 "logs_have $node-$id-node 'received: HTML'" || fail "$node got no job"
done
for node in "${nodes[@]}"; do
  c="$node-$id-node"
  podman exec "$c" quenlonetwork drain --timeout 40 >"$work/$node-drain.log" 2>&1 \
    || { keep_logs "$c" "$node"; podman inspect --format "{{.State.Status}} {{.State.ExitCode}}" "$c" >>"$work/$node.log"; fail "$node did not drain"; }
done
for node in "${nodes[@]}"; do
  c="$node-$id-node"
  wait_for 30 "[ \"\$(podman inspect --format '{{.State.Status}}' $c)\" = exited ]" || fail "$node still runs after its drain"
  [ "$(podman inspect --format '{{.State.ExitCode}}' "$c")" = 0 ] || fail "$node did not end with 0"
  logs_have "$c" "stopping: drained" || fail "$node did not drain"
  logs_have "$c" "result sent" || fail "$node did not send its job's result before it ended"
done
podman kube play --down "$work/pods.yaml" >/dev/null 2>&1 || true
echo "container: image $((size / 1024 / 1024)) MiB; one node registered and drained; kube play: 2 nodes registered (localnet: $before then 2 registered), ran a job each and drained; $((SECONDS - started)) s"
echo "container: passed"

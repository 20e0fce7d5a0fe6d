#!/usr/bin/env bash
# The node's container image under podman: built offline (scripts/image.sh: debootstrap root, the
# build's own package), one node in it registering at localnet and draining on a stop, then the
# Kubernetes manifest's two nodes under `podman kube play`, registering and draining.
#   container_test.sh SOURCE_DIR BUILD_DIR
# Root only (the root is made with debootstrap and chroot). Opens the local profile's ports on
# 127.0.0.1 (the containers share the test's network: run it in a namespace of its own beside others).
# The roots are kept in /var/cache/quenlo-roots/44 (QUENLO_IMAGE_CACHE): the first run bootstraps
# Debian 12 and installs the package's dependencies (about 3 minutes), later runs take about 30 s.
set -euo pipefail
src="$1"; build="$2"; bin="$build/bin"
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "building the image needs root"
for tool in podman buildah debootstrap curl; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
/usr/bin/python3 -c 'import yaml' 2>/dev/null || skip "python3-yaml is not installed (scripts/setup.sh installs it)"
# The image is a Debian 12 root with the package installed: a package built on another release
# (scripts/test-in-root.sh trixie) needs that release's libraries, which Debian 12 has not.
[ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = bookworm ] || skip "the image is Debian 12's; its package is built on Debian 12"

work="$(mktemp -d /var/tmp/quenlo-container-test.XXXXXX)"
tag="localhost/quenlonetwork:test-$$"
pids=()
cleanup() {
  podman rm -f -t 0 qn-single >/dev/null 2>&1 || true
  [ -f "$work/pods.yaml" ] && podman kube play --down "$work/pods.yaml" >/dev/null 2>&1 || true
  podman rmi -f "$tag" >/dev/null 2>&1 || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.log; do [ -f "$f" ] && { echo "--- $(basename "$f")" >&2; tail -20 "$f" >&2; }; done
  exit 1
}
wait_for() {
  local seconds="$1"; shift
  for _ in $(seq 1 $((seconds * 2))); do
    if eval "$@"; then return 0; fi
    sleep 0.5
  done
  return 1
}
# podman on these machines: runc, the cgroupfs manager and no default ulimits.
cat >"$work/containers.conf" <<'CONF'
[containers]
default_ulimits = []
[engine]
cgroup_manager = "cgroupfs"
runtime = "runc"
CONF
export CONTAINERS_CONF="$work/containers.conf"

# 1. The image, from this build's package.
started=$SECONDS
(cd "$build" && cpack -G DEB -B "$work/deb" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1) || fail "cpack"
"$src/scripts/image.sh" --deb "$(ls "$work"/deb/*.deb)" --tag "$tag" >"$work/image.log" 2>&1 || fail "scripts/image.sh"
tail -1 "$work/image.log"
size="$(podman image inspect --format '{{.Size}}' "$tag")"
[ "$(podman image inspect --format '{{.Config.User}}' "$tag")" = "10001:10001" ] || fail "the image does not run as its non-root user"
podman image inspect --format '{{json .Config.Healthcheck}}' "$tag" >"$work/healthcheck.json"
grep -q '"health","--live"' "$work/healthcheck.json" || fail "no health check in the image"

# localnet on the local profile's ports, which the package's node (built for it) reaches.
"$bin/localnet" --port 18080 --ws-port 18081 --x-port 18082 --x-web-port 18083 --ic-port 18084 --auto-register >"$work/localnet.log" 2>&1 &
pids+=($!)
wait_for 20 'curl -sf http://127.0.0.1:18080/_control/ws/clients >/dev/null' || fail "localnet did not start"
# Whether the container's output so far has a line matching the pattern (the output is read whole
# first: a pipe into grep -q would end podman early, and pipefail would count that as a failure).
logs_have() { podman logs "$1" >"$work/logs.txt" 2>&1; grep -q -e "$2" "$work/logs.txt"; }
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
podman run -d --name qn-single --network host -v "$work/secrets/single:/run/secrets/quenlo:ro" "$tag" >"$work/run.log" 2>&1 \
  || fail "podman run"
wait_for 90 'logs_have qn-single "node registered on the job channel: ready"' || { podman logs qn-single >"$work/single.log" 2>&1; fail "the node in the container did not register"; }
[ "$(registered)" = 1 ] || fail "localnet does not have the node's registration"
logs_have qn-single "/dev/shm has 64000 KiB: the web engine keeps its shared memory in /tmp" || fail "the small /dev/shm was not noticed"
[ "$(podman exec qn-single cat /proc/1/comm)" = tini ] || fail "tini is not the container's init"
[ "$(podman exec qn-single id -u)" = 10001 ] || fail "the node does not run as its own user"
podman healthcheck run qn-single >"$work/health.log" 2>&1 || fail "the image's health check fails"
podman exec qn-single quenlonetwork health --ready >/dev/null || fail "the node is not ready"
curl -sf -XPOST http://127.0.0.1:18080/_control/ws/job -d '{"job":{"type":"HTML","url":"http://127.0.0.1:18083/plain","job_id":"in-a-box"},"reward":0.25}' >/dev/null
wait_for 60 'podman exec qn-single quenlonetwork status >"$work/status.txt" 2>&1; grep -q "1 sent today" "$work/status.txt"' || fail "the job in the container was not sent"
# The node's memory in the container: the proportional set size of its processes, once idle.
pss=0
for hpid in $(podman top qn-single hpid | tail -n +2); do
  kib="$(awk '/^Pss:/ {print $2}' "/proc/$hpid/smaps_rollup" 2>/dev/null || echo 0)"
  pss=$((pss + ${kib:-0}))
done
processes="$(podman top qn-single hpid | tail -n +2 | wc -l)"
echo "container: a node after one job: $((pss / 1024)) MiB PSS in $processes processes (tini, the node, the engine's helpers)"
podman stop -t 40 qn-single >/dev/null
[ "$(podman inspect --format '{{.State.ExitCode}}' qn-single)" = 0 ] || fail "the node did not end with 0 on a stop"
logs_have qn-single "stopping: drained" || fail "the node did not drain on the stop"
podman rm qn-single >/dev/null

# 3. The Kubernetes manifest's nodes under podman kube play: both register, then drain.
before="$(registered)"
/usr/bin/python3 "$src/tests/container/kube_pods.py" "$src/deploy/kubernetes/quenlo-nodes.yaml" "$tag" "$work/secrets" >"$work/pods.yaml" \
  || fail "kube_pods.py"
podman kube play --network host "$work/pods.yaml" >"$work/kube.log" 2>&1 || fail "podman kube play"
for pod in quenlo-node-alpha quenlo-node-beta; do
  wait_for 90 "logs_have $pod-node 'node registered on the job channel: ready'" || { podman logs "$pod-node" >"$work/$pod.log" 2>&1; fail "$pod did not register"; }
  podman exec "$pod-node" quenlonetwork health --ready >"$work/$pod-ready.log" 2>&1 || fail "$pod is not ready: $(cat "$work/$pod-ready.log")"
  podman exec "$pod-node" quenlonetwork status --json >"$work/status.json" 2>&1
  grep -q "\"principal\":\"$(cat "$work/secrets/$pod.principal")\"" "$work/status.json" || fail "$pod does not run with its own secret"
done
wait_for 30 '[ "$(registered)" = 2 ]' || fail "localnet does not have both registrations ($(registered))"
# A job for each, then the stop the manifest's preStop hook would give: both drain and end with 0.
curl -sf -XPOST http://127.0.0.1:18080/_control/ws/job -d '{"job":{"type":"HTML","url":"http://127.0.0.1:18083/plain"},"reward":0.25}' >/dev/null
for pod in quenlo-node-alpha quenlo-node-beta; do
  wait_for 30 "logs_have $pod-node 'received: HTML'" || fail "$pod got no job"
done
for pod in quenlo-node-alpha quenlo-node-beta; do
  podman exec "$pod-node" quenlonetwork drain --timeout 40 >"$work/$pod-drain.log" 2>&1 || { podman logs "$pod-node" 2>&1 | grep -v "^[│┌└├]" | tail -40 >"$work/$pod.log"; podman inspect --format "{{.State.Status}} {{.State.ExitCode}}" "$pod-node" >>"$work/$pod.log"; fail "$pod did not drain"; }
done
for pod in quenlo-node-alpha quenlo-node-beta; do
  wait_for 30 "[ \"\$(podman inspect --format '{{.State.Status}}' $pod-node)\" = exited ]" || fail "$pod still runs after its drain"
  [ "$(podman inspect --format '{{.State.ExitCode}}' "$pod-node")" = 0 ] || fail "$pod did not end with 0"
  logs_have "$pod-node" "stopping: drained" || fail "$pod did not drain"
  logs_have "$pod-node" "result sent" || fail "$pod did not send its job's result before it ended"
done
podman kube play --down "$work/pods.yaml" >/dev/null 2>&1 || true
echo "container: image $((size / 1024 / 1024)) MiB; one node registered and drained; kube play: 2 nodes registered (localnet: $before then 2 registered), ran a job each and drained; $((SECONDS - started)) s"
echo "container: passed"

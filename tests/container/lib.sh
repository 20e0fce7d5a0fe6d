# Shared by the container tests (sourced): skipping and failing, waiting, podman's settings on these
# machines, and the image the run's first container test built.
# Expects: $work (the test's own folder, made with mktemp).

skip() { echo "SKIP: $*"; exit 77; }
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
# Whether a container's output so far has a line matching the pattern (the output is read whole
# first: a pipe into grep -q would end podman early, and pipefail would count that as a failure).
logs_have() { podman logs "$1" >"$work/logs.txt" 2>&1; grep -q -e "$2" "$work/logs.txt"; }
# A container's output without the log records' boxes, for a failure's report.
keep_logs() { podman logs "$1" 2>&1 | grep -v "^[│┌└├]" | tail -40 >"$work/$2.log" || true; }

# A name for this run's podman objects (pods, containers, networks, volumes): podman's state is the
# machine's, shared by every run at the same time, so each run's names are its own.
run_id() { basename "$work" | tr -dc 'a-zA-Z0-9' | tr 'A-Z' 'a-z' | tail -c 9; }

# podman on these machines: runc, the cgroupfs manager and no default ulimits.
podman_settings() {
  cat >"$work/containers.conf" <<'CONF'
[containers]
default_ulimits = []
[engine]
cgroup_manager = "cgroupfs"
runtime = "runc"
CONF
  export CONTAINERS_CONF="$work/containers.conf"
}

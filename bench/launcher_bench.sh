#!/usr/bin/env bash
# Launcher benchmark: process start -> main window shown, over several launches, then the whole
# process tree's memory and CPU over a minute of idling. Prints figures; asserts nothing.
# Usage: bench/launcher_bench.sh [launches=5] [idle-seconds=60]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$QUENLO_ROOT"
launches="${1:-5}"
idle="${2:-60}"

quenlo_build release --target quenlonetwork bench_bare_window >/dev/null
quenlo_ensure_display
quenlo_web_engine_env
quenlo_runtime_dir
app="$QUENLO_ROOT/build/release/bin/quenlonetwork"
home="$(mktemp -d)"
_quenlo_cleanup+=("rm -rf '$home'")
export HOME="$home" XDG_DATA_HOME="$home/.local/share"

# Pids of a process and all its descendants.
tree_pids() {
  local pid="$1" child
  echo "$pid"
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do tree_pids "$child"; done
}
# Sum of utime+stime (clock ticks) over the tree.
tree_ticks() {
  local total=0 p
  for p in $(tree_pids "$1"); do
    [ -r /proc/"$p"/stat ] || continue
    total=$((total + $(awk '{print $14 + $15}' /proc/"$p"/stat)))
  done
  echo "$total"
}
# Sum of Pss and Rss (kB) over the tree.
tree_memory() {
  local pss=0 rss=0 p
  for p in $(tree_pids "$1"); do
    [ -r /proc/"$p"/smaps_rollup ] || continue
    pss=$((pss + $(awk '/^Pss:/{print $2}' /proc/"$p"/smaps_rollup)))
    rss=$((rss + $(awk '/^Rss:/{print $2}' /proc/"$p"/smaps_rollup)))
  done
  echo "$pss $rss"
}

quenlo_start_session_bus
bare="$QUENLO_ROOT/build/release/bin/bench_bare_window"

# Milliseconds from starting PROGRAM to its report that its window is shown (empty when never).
shown_after() {
  local out start pid shown=""
  out="$(mktemp)"
  start=$(date +%s%3N)
  "$@" >"$out" 2>/dev/null &
  pid=$!
  for _ in $(seq 1 300); do
    shown=$(awk '/^window-shown-epoch-ms/{print $2}' "$out")
    [ -n "$shown" ] && break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  rm -f "$out"
  [ -n "$shown" ] && echo $((shown - start))
}
median() { sort -n | awk '{a[NR]=$1} END{if (NR) print a[int((NR+1)/2)]}'; }

echo "start -> window shown, the launcher and a bare Qt Widgets window in turn ($launches each, DISPLAY=$DISPLAY)"
ours=(); theirs=()
for i in $(seq 1 "$launches"); do
  a="$(shown_after "$app" --report-shown)"
  b="$(shown_after "$bare")"
  echo "  launch $i: launcher ${a:-never} ms, bare window ${b:-never} ms"
  [ -n "$a" ] && ours+=("$a")
  [ -n "$b" ] && theirs+=("$b")
done
if [ ${#ours[@]} -gt 0 ] && [ ${#theirs[@]} -gt 0 ]; then
  m_ours=$(printf '%s\n' "${ours[@]}" | median)
  m_bare=$(printf '%s\n' "${theirs[@]}" | median)
  echo "  median: launcher $m_ours ms, bare window $m_bare ms, ratio $(awk -v a="$m_ours" -v b="$m_bare" 'BEGIN{printf "%.2f", a/b}')"
fi

echo "bare window idle PSS"
"$bare" >/dev/null 2>&1 &
barepid=$!
sleep 5
read -r barepss _ < <(tree_memory "$barepid")
kill "$barepid" 2>/dev/null; wait "$barepid" 2>/dev/null || true
echo "  PSS $((barepss / 1024)) MiB"

echo "idle for ${idle} s"
"$app" >/dev/null 2>&1 &
pid=$!
_quenlo_cleanup+=("kill $pid 2>/dev/null")
sleep 5
read -r pss0 rss0 < <(tree_memory "$pid")
ticks0=$(tree_ticks "$pid")
sleep "$idle"
ticks1=$(tree_ticks "$pid")
read -r pss1 rss1 < <(tree_memory "$pid")
hz=$(getconf CLK_TCK)
echo "  processes in tree: $(tree_pids "$pid" | wc -l)"
echo "  memory at start of idle: PSS $((pss0 / 1024)) MiB, RSS $((rss0 / 1024)) MiB"
echo "  memory at end of idle:   PSS $((pss1 / 1024)) MiB, RSS $((rss1 / 1024)) MiB"
awk -v t=$((ticks1 - ticks0)) -v hz="$hz" -v s="$idle" \
  'BEGIN{printf "  CPU over idle: %.2f s (%.2f %% of one core)\n", t/hz, 100*t/hz/s}'

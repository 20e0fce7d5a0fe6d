#!/usr/bin/env bash
# Our page scraper and the peer (Node + playwright-core + Debian's Chromium, in ../shared/peer-scraper)
# doing the same jobs on the same pages (the peer's fixture: a 30-post profile timeline and a 5 MB
# page), interleaved A B A B so that a drift of the machine touches both alike. Ours runs offscreen and
# under a private Xvfb; the peer is headless either way, so it runs once per repetition. Each side has
# a timed run and a run sampled for memory (as the peer's own measure.sh does): the time comes from the
# one, the memory from the other. Prints a table with the ratios.
#   bench/side_by_side.sh                  # 3 repetitions of profile N=1, N=5 and HTML N=1, N=5, N=10
#   REPS=1 CONFIGS="profile:1" bench/side_by_side.sh
#   taskset -c 0,1 bench/side_by_side.sh   # on two cores (everything, the peer too)
# Environment: PRESET (release), PEER (the peer's folder; a copy where npm may write when it is
# read-only), PORT (8099), WINDOWS (our job windows at a time; the node's default when unset), OURS_ON
# ("offscreen xvfb"). Raw outputs stay in a printed folder. A run in which a job returned nothing is
# reported as an error, not as a figure. Needs: apt-get install -y chromium; npm ci in the peer's
# folder (done here if missing).
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$QUENLO_ROOT"
REPS="${REPS:-3}"
PRESET="${PRESET:-release}"
PORT="${PORT:-8099}"
CONFIGS="${CONFIGS:-profile:1 profile:5 html:1 html:5 html:10}"
OURS_ON="${OURS_ON:-offscreen xvfb}"
PEER="$(cd "${PEER:-$QUENLO_ROOT/../shared/peer-scraper}" && pwd)"

if [ ! -x /usr/bin/chromium ]; then
  echo "the peer needs Debian's chromium: apt-get install -y chromium" >&2
  exit 1
fi
[ -d "$PEER/node_modules/playwright-core" ] || (cd "$PEER" && npm ci --no-audit --no-fund)
quenlo_build "$PRESET" --target bench_scrape_jobs
bench="$QUENLO_ROOT/build/$PRESET/bin/bench_scrape_jobs"
quenlo_runtime_dir
quenlo_web_engine_env
quenlo_private_tmp
quenlo_start_test_display >/dev/null
OUT="$(mktemp -d /tmp/side-by-side.XXXXXX)"
windowLimit=()
[ -n "${WINDOWS:-}" ] && windowLimit=(--windows "$WINDOWS")

node "$PEER/fixtures/serve.js" "$PORT" > "$OUT/server.log" 2>&1 &
server=$!
_quenlo_cleanup+=("kill $server 2>/dev/null")
for _ in $(seq 100); do
  grep -q '^fixture server on' "$OUT/server.log" && break
  kill -0 "$server" 2>/dev/null || { cat "$OUT/server.log" >&2; exit 1; }
  sleep 0.1
done
{
  echo "ours: $(git rev-parse --short HEAD 2>/dev/null || echo "a copy of the clone") ($PRESET), Qt $(pkg-config --modversion Qt6WebEngineCore 2>/dev/null || echo '?')"
  echo "peer: $(/usr/bin/chromium --version 2>/dev/null), playwright-core $(cd "$PEER" && node -p "require('playwright-core/package.json').version"), node $(node --version)"
  echo "machine: $(nproc) cores, $(awk '/MemAvailable/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo) available; $(. /etc/os-release && echo "$PRETTY_NAME"); repetitions: $REPS; our job windows at a time: ${WINDOWS:-as the node chooses}"
} | tee "$OUT/env.txt"

for rep in $(seq "$REPS"); do
  for cfg in $CONFIGS; do
    IFS=: read -r type n <<< "$cfg"
    if [ "$type" = html ]; then page=big; mode=min; url="http://127.0.0.1:$PORT/big.html"
    else page=profile; mode=posts; url="http://127.0.0.1:$PORT/user"; fi
    echo "repetition $rep: $type N=$n" >&2
    for on in $OURS_ON; do
      if [ "$on" = xvfb ]; then platform=(env DISPLAY="$QUENLO_TEST_DISPLAY" QT_QPA_PLATFORM=xcb); else platform=(env QT_QPA_PLATFORM=offscreen); fi
      # A timed run, then a run sampled for memory (sampling a renderer that holds a big page stalls it).
      "${platform[@]}" "$bench" --jobs "$n" --type "$type" --url "$url" --memory no "${windowLimit[@]}" > "$OUT/ours-$on-$type-n$n-r$rep.txt" 2>"$OUT/ours-$on-$type-n$n-r$rep.err" || true
      sleep 1
      "${platform[@]}" "$bench" --jobs "$n" --type "$type" --url "$url" --memory yes "${windowLimit[@]}" > "$OUT/oursmem-$on-$type-n$n-r$rep.txt" 2>"$OUT/oursmem-$on-$type-n$n-r$rep.err" || true
      sleep 1
    done
    node "$PEER/peer.js" --mode "$mode" --page "$page" --n "$n" --port "$PORT" > "$OUT/peer-timed-$type-n$n-r$rep.txt" 2>&1 || true
    sleep 1
    node "$PEER/peer.js" --mode "$mode" --page "$page" --n "$n" --port "$PORT" > "$OUT/peer-sampled-$type-n$n-r$rep.txt" 2>&1 &
    peer=$!
    node "$PEER/sampler.js" "$peer" 100 > "$OUT/peer-sampled-$type-n$n-r$rep.mem" || true
    wait "$peer" || true
    sleep 1
  done
done

python3 "$QUENLO_ROOT/bench/side_by_side_report.py" "$OUT" | tee "$OUT/report.txt"
echo "raw outputs: $OUT"

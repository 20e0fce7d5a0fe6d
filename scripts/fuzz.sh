#!/usr/bin/env bash
# Coverage-guided fuzzing of the parsers that read outside input, with AFL++ (see fuzz/README.md).
# Usage: scripts/fuzz.sh TARGET SECONDS   one target (builds the fuzz tree build/fuzz when needed)
#        scripts/fuzz.sh all SECONDS      every target in turn, then a summary line per target
#        scripts/fuzz.sh list             the targets
# Each run starts from the committed corpus fuzz/corpus/TARGET and writes to
# build/fuzz/findings/TARGET/<time>/ (queue, crashes, hangs); nothing goes into the repository by itself.
# The engine runs on one core at the lowest priority; QUENLO_FUZZ_JOBS sets the build's parallelism (1).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$QUENLO_ROOT"

targets() { sed -n '/^set(QUENLO_FUZZ_TARGETS/,/^)/p' fuzz/CMakeLists.txt | sed '1d;$d' | tr -d ' '; }

dict_for() {
  case "$1" in
    job_frame|user_data|chart_rows|reward_history|referral_stats) echo "-x fuzz/dict/json.dict" ;;
    oauth_reply) echo "-x fuzz/dict/oauth.dict -x fuzz/dict/json.dict" ;;
    delegation_link) echo "-x fuzz/dict/link.dict -x fuzz/dict/json.dict" ;;
    certificate|hash_tree) echo "-x fuzz/dict/cbor.dict" ;;
    candid_reply) echo "-x fuzz/dict/candid.dict" ;;
    principal_text) echo "-x fuzz/dict/principal.dict" ;;
    clean_html) echo "-x fuzz/dict/html.dict" ;;
    single_instance) echo "-x fuzz/dict/link.dict" ;;
    egress_request|metrics_request) echo "-x fuzz/dict/http.dict" ;;
    status_request) echo "-x fuzz/dict/status.dict -x fuzz/dict/json.dict" ;;
  esac
}

build() {
  command -v afl-fuzz >/dev/null || { echo "fuzz: AFL++ is missing (apt-get install afl++)" >&2; exit 1; }
  cmake --preset fuzz >/dev/null
  nice -n 19 cmake --build build/fuzz --target "$@" -j "${QUENLO_FUZZ_JOBS:-1}"
}

# One line from a run's fuzzer_stats: executions, their mean rate, coverage, crashes, hangs.
summary() {
  local name="$1" stats="$2/default/fuzzer_stats"
  if [ ! -f "$stats" ]; then
    printf '%-16s no statistics (the run did not start; see above)\n' "$name"
    return
  fi
  awk -v name="$name" -v dir="$2" -F' *: *' '
    { v[$1] = $2 }
    END {
      rate = v["run_time"] > 0 ? v["execs_done"] / v["run_time"] : 0
      printf "%-16s %5ss  execs %-10s %6.0f/s  edges %s/%s  map %s  corpus %s  crashes %s  hangs %s  -> %s\n",
        name, v["run_time"], v["execs_done"], rate, v["edges_found"], v["total_edges"], v["bitmap_cvg"],
        v["corpus_count"], v["saved_crashes"], v["saved_hangs"], dir
    }' "$stats"
}

run() {
  local name="$1" seconds="$2"
  local out
  out="build/fuzz/findings/$name/$(date +%Y%m%d-%H%M%S)"
  mkdir -p "$out"
  # ASan and UBSan end the run with abort() so that the engine counts the input as a crash.
  # shellcheck disable=SC2046
  # Why an input crashed goes to $out/why.log (failed checks, escaped exceptions) and $out/sanitizer.*.
  QUENLO_FUZZ_LOG="$PWD/$out/why.log" \
  ASAN_OPTIONS="abort_on_error=1:symbolize=0:detect_leaks=0:allocator_may_return_null=1:detect_odr_violation=0:log_path=$PWD/$out/sanitizer" \
  UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:symbolize=0:print_stacktrace=1:log_path=$PWD/$out/sanitizer" \
  AFL_SKIP_CPUFREQ=1 AFL_NO_UI=1 AFL_NO_AFFINITY=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 \
  AFL_FAST_CAL=1 QT_QPA_PLATFORM=offscreen \
    nice -n 19 afl-fuzz -i "fuzz/corpus/$name" -o "$out" -V "$seconds" -t 2000 -m none $(dict_for "$name") \
      -- "build/fuzz/bin/fuzz_$name" >"$out/afl.log" 2>&1 || { echo "fuzz: afl-fuzz failed for $name:" >&2; tail -20 "$out/afl.log" >&2; }
  summary "$name" "$out"
  local crashes
  crashes=$(find "$out/default/crashes" -type f -name 'id:*' 2>/dev/null | wc -l)
  if [ "$crashes" -gt 0 ]; then
    echo "  $crashes crashing input(s) in $out/default/crashes; replay one with: build/fuzz/bin/fuzz_$name FILE" >&2
  fi
}

case "${1:-}" in
  list) targets ;;
  all)
    seconds="${2:?usage: scripts/fuzz.sh all SECONDS}"
    mapfile -t all < <(targets)
    build fuzz_targets
    lines=()
    for t in "${all[@]}"; do
      lines+=("$(run "$t" "$seconds" | head -1)")
      echo "${lines[-1]}"
    done
    echo
    echo "summary ($seconds s per target):"
    printf '%s\n' "${lines[@]}"
    ;;
  "") echo "usage: scripts/fuzz.sh TARGET SECONDS | all SECONDS | list" >&2; exit 2 ;;
  *)
    name="$1"
    seconds="${2:?usage: scripts/fuzz.sh TARGET SECONDS}"
    targets | grep -qx "$name" || { echo "fuzz: no target '$name'; targets: $(targets | tr '\n' ' ')" >&2; exit 2; }
    build "fuzz_$name"
    run "$name" "$seconds"
    ;;
esac

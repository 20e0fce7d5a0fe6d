#!/usr/bin/env bash
# Sets everything up, builds and runs the whole test suite.
# Usage: scripts/test.sh [preset]   (debug by default; asan for the sanitizer build)
# QUENLO_TEST_LEAVE_OUT: a ctest label expression (e.g. "web|e2e") whose tests this run leaves out.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$QUENLO_ROOT"
preset="${1:-debug}"

./scripts/setup.sh
quenlo_build "$preset"
quenlo_runtime_dir
quenlo_web_engine_env
quenlo_start_keyring
quenlo_start_postgres
quenlo_start_test_display
# Temporary folders and the per-user data, cache and config folders of the tests go to a private
# folder removed at the end, so a run leaves nothing behind in /tmp or the home directory.
quenlo_private_tmp
export XDG_DATA_HOME="$TMPDIR/data" XDG_CACHE_HOME="$TMPDIR/cache" XDG_CONFIG_HOME="$TMPDIR/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"

# UI tests draw offscreen; the web-engine suite draws on the private Xvfb started above.
unset DISPLAY WAYLAND_DISPLAY
if [ "$preset" = "asan" ]; then
  # The web engine's own code (inside libQt6WebEngineCore) trips the new/delete size check.
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:new_delete_type_mismatch=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
# Each pass's output is kept (beside the build) to count its results for the closing lines.
pass_log() { echo "$QUENLO_ROOT/build/$preset/test-pass-$1.log"; }
# "passed failed" of a pass, from ctest's closing line ("… N tests failed out of M").
pass_counts() {
  sed -n 's/.* \([0-9][0-9]*\) tests failed out of \([0-9][0-9]*\).*/\2 \1/p' "$(pass_log "$1")" | tail -1 |
    awk '{ print $1 - $2, $2 }'
}
status=0
echo "== Pass 1 of 2: the whole suite (UI offscreen; the web engine on a private Xvfb)"
leave_out=()
[ -n "${QUENLO_TEST_LEAVE_OUT:-}" ] && leave_out=(-LE "$QUENLO_TEST_LEAVE_OUT") && echo "== Left out: the tests labelled $QUENLO_TEST_LEAVE_OUT"
ctest --preset "$preset" "${leave_out[@]}" 2>&1 | tee "$(pass_log 1)" || status=1
# The web-engine suite once more on a Wayland compositor, where a client cannot place its windows:
# job windows must stay off the screen there too.
if [[ "|${QUENLO_TEST_LEAVE_OUT:-}|" == *"|web|"* ]]; then
  echo "== Pass 2 of 2 left out with the web-engine tests" | tee "$(pass_log 2)"
else
  echo "== Pass 2 of 2: the web-engine tests again, on a private headless Wayland compositor (weston)"
  quenlo_start_test_wayland
  QUENLO_TEST_WAYLAND_PASS=1 ctest --preset "$preset" -L web 2>&1 | tee "$(pass_log 2)" || status=1
fi
read -r passed1 failed1 < <(pass_counts 1 || true) || true
read -r passed2 failed2 < <(pass_counts 2 || true) || true
passed1="${passed1:-0}" failed1="${failed1:-0}" passed2="${passed2:-0}" failed2="${failed2:-0}"
echo "== Both passes: the whole suite $passed1 passed, $failed1 failed; the web engine on Wayland $passed2 passed, $failed2 failed"
echo "summary: $((passed1 + passed2)) passed, $((failed1 + failed2)) failed"
exit "$status"

#!/usr/bin/env bash
# Sets everything up, builds and runs the whole test suite.
# Usage: scripts/test.sh [preset]   (debug by default; asan for the sanitizer build)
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
ctest --preset "$preset"
# The web-engine suite once more on a Wayland compositor, where a client cannot place its windows:
# job windows must stay off the screen there too.
quenlo_start_test_wayland
QUENLO_TEST_WAYLAND_PASS=1 ctest --preset "$preset" -L web

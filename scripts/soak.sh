#!/usr/bin/env bash
# The soak benchmark: the headless node against localnet for MINUTES (30 by default) with jobs of
# every kind and random faults; prints what was sent, answered and lost, the reconnections, the
# crash records, and memory and descriptors at the start and the end. Not part of the test suite.
# Usage: scripts/soak.sh [minutes] [preset]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$QUENLO_ROOT"
minutes="${1:-30}"
preset="${2:-debug}"

quenlo_build "$preset" --target bench_soak
quenlo_runtime_dir
quenlo_web_engine_env
quenlo_start_keyring
quenlo_private_tmp
export XDG_DATA_HOME="$TMPDIR/data" XDG_CACHE_HOME="$TMPDIR/cache" XDG_CONFIG_HOME="$TMPDIR/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
unset DISPLAY WAYLAND_DISPLAY
QT_QPA_PLATFORM=offscreen QUENLO_SOAK_MINUTES="$minutes" "build/$preset/bin/bench_soak"

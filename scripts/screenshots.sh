#!/usr/bin/env bash
# Renders every screen (or the named groups: sign-in, home, ...) at the widths that matter into
# build/<preset>/screenshots/<screen>-<width>.png, with the real fonts, assets and web engine, against
# a private localnet.
# Usage: scripts/screenshots.sh [preset] [group ...]     (preset: debug by default)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$QUENLO_ROOT"
preset="${1:-debug}"
shift || true

quenlo_build "$preset" --target screenshots localnet
quenlo_runtime_dir
quenlo_web_engine_env
out="$QUENLO_ROOT/build/$preset/screenshots"
mkdir -p "$out"
# Offscreen: the same pixels on every machine, no display needed.
QT_QPA_PLATFORM=offscreen TZ="${TZ:-Europe/Berlin}" "build/$preset/bin/screenshots" "$out" "$@"

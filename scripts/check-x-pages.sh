#!/usr/bin/env bash
# Runs the node's page scraper on saved X pages and prints one row per page (check_x_pages).
# Usage: scripts/check-x-pages.sh DIR [--records] [preset]
#   DIR        a folder of saved pages (*.html), read where it is: nothing of it is copied
#   --records  also list every record's fields
#   preset     the build to use (debug by default); it is built first
# The pages are shown offline: in a network namespace of their own where one can be made (and in
# any case with every request but the pages' own refused, and the pages' own scripts blocked).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
dir="" records="" preset="debug"
for arg in "$@"; do
  case "$arg" in
    --records) records="--records" ;;
    debug|release|asan) preset="$arg" ;;
    *) if [ -z "$dir" ]; then dir="$arg"; else echo "usage: $0 DIR [--records] [preset]" >&2; exit 2; fi ;;
  esac
done
if [ -z "$dir" ] || [ ! -d "$dir" ]; then
  echo "usage: $0 DIR [--records] [preset]" >&2
  exit 2
fi
dir="$(cd "$dir" && pwd)"
cd "$QUENLO_ROOT"
quenlo_build "$preset" --target check_x_pages >/dev/null
quenlo_web_engine_env
quenlo_private_tmp
export XDG_DATA_HOME="$TMPDIR/data" XDG_CACHE_HOME="$TMPDIR/cache" XDG_CONFIG_HOME="$TMPDIR/config"
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
tool="build/$preset/bin/check_x_pages"
# Not exec'd: the private folders are removed when this script ends.
if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
  unshare -n bash -c 'ip link set lo up && exec "$0" "$@"' "$tool" "$dir" $records
elif unshare -rn true 2>/dev/null; then
  unshare -rn bash -c 'ip link set lo up && exec "$0" "$@"' "$tool" "$dir" $records
else
  echo "check-x-pages: no private network namespace here; outside requests are still refused" >&2
  "$tool" "$dir" $records
fi

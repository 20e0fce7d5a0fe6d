#!/usr/bin/env bash
# Runs the README's test command in a minimal root of a Debian release, made with debootstrap and
# kept between runs outside the clone (scripts/roots.sh). As root.
#   scripts/test-in-root.sh trixie|bookworm [preset]   the whole suite, in a network namespace of its own
#   scripts/test-in-root.sh RELEASE --package          the release package built there, lintian-checked with
#                                                      the release's lintian, and installed and started in a
#                                                      fresh root of that release (scripts/package.sh --verify-chroot)
#   scripts/test-in-root.sh RELEASE --bench            bench/side_by_side.sh in the build root (the release's
#                                                      engine and its Chromium for the peer; REPS, CONFIGS,
#                                                      WINDOWS, OURS_ON pass through; PEER: the peer's folder
#                                                      with its node_modules; `taskset -c 0,1` in front: on 2 cores)
#   scripts/test-in-root.sh RELEASE --shell            a shell in the build root (for looking around)
# The first run of a release bootstraps it and installs its packages (a few minutes); later runs copy the
# clone's files in and build incrementally. CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the build inside.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$QUENLO_ROOT/scripts/roots.sh"

release="${1:-}"
quenlo_check_release "$release"
quenlo_require_root_user
what="${2:-debug}"

started=$(date +%s)
root="$(quenlo_build_root "$release")"
quenlo_sync_clone "$root"
# Packages of the list that a run may have to add (the list was changed since the root was made,
# which a new key catches; this covers a removed .quenlo-ready too) and the pinned blst sources need
# the network, so setup runs before the offline part.
quenlo_in_root "$root" bash -c 'cd /src/quenlo && ./scripts/setup.sh' >/dev/null
echo "test-in-root: $release root ready in $(($(date +%s) - started)) s ($root)"

case "$what" in
  --shell)
    quenlo_in_root --offline "$root" bash -c 'cd /src/quenlo && exec bash -i'
    ;;
  --bench)
    # The peer's browser and runtime come from the release too; they are the bench's, not the project's.
    quenlo_in_root "$root" bash -c 'command -v chromium >/dev/null && command -v node >/dev/null \
      || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends chromium nodejs >/dev/null'
    peer="$(cd "${PEER:-$QUENLO_ROOT/../shared/peer-scraper}" && pwd)"
    [ -d "$peer/node_modules/playwright-core" ] || { echo "the peer in $peer has no node_modules: npm ci there first" >&2; exit 1; }
    rm -rf "$root/opt/peer-scraper" && mkdir -p "$root/opt" && cp -r "$peer" "$root/opt/peer-scraper"
    quenlo_in_root --offline "$root" bash -c "cd /src/quenlo && PEER=/opt/peer-scraper REPS='${REPS:-3}' CONFIGS='${CONFIGS:-}' \
      WINDOWS='${WINDOWS:-}' OURS_ON='${OURS_ON:-offscreen xvfb}' PRESET='${PRESET:-release}' bench/side_by_side.sh"
    ;;
  --package)
    # The build needs no network; installing into the fresh root does (its dependencies come from the archive).
    quenlo_in_root "$root" bash -c 'cd /src/quenlo && ./scripts/package.sh'
    deb="$(ls -t "$root"/src/quenlo/build/release/quenlonetwork_*.deb | head -1)"
    QUENLO_RELEASE="$release" QUENLO_BUILD_ROOT="$root" "$QUENLO_ROOT/scripts/package.sh" --verify-only "$deb"
    ;;
  *)
    quenlo_in_root --offline "$root" bash -c "cd /src/quenlo && ./scripts/test.sh '$what'"
    ;;
esac
echo "test-in-root: $release done in $(($(date +%s) - started)) s"

#!/usr/bin/env bash
# Builds the release preset and its Debian package (build/release/quenlonetwork_<version>_<arch>.deb),
# checked with this release's lintian.
#   scripts/package.sh                  build the package
#   scripts/package.sh --verify-chroot  also install it into a fresh root of this machine's release
#                                       (debootstrap, kept in /var/cache/quenlo-roots), start it there
#                                       (--version, the window, a headless start), check the URL scheme
#                                       registration, and purge it again
#   scripts/package.sh --verify-only DEB   only that check, of DEB, in a fresh root of QUENLO_RELEASE
#                                       (this machine's release when unset)
#   QUENLO_PACKAGE_PRESET=debug ...     package another preset's build (the shipped package is the release one)
# scripts/test-in-root.sh RELEASE --package builds and checks the package of the other release.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$QUENLO_ROOT/scripts/roots.sh"
cd "$QUENLO_ROOT"

verify() {
  local deb="$1" release="$2" fresh
  quenlo_require_root_user
  fresh="$(mktemp -d "$QUENLO_ROOTS/fresh-$release.XXXXXX")"
  _quenlo_cleanup+=("rm -rf '$fresh'")
  echo "Installing $(basename "$deb") into a fresh Debian $release root ($fresh)"
  quenlo_fresh_root "$release" "$fresh"
  cp "$deb" "$fresh/tmp/"
  # The package's dependencies come from the release's archive; then no network is needed.
  quenlo_in_root "$fresh" bash -euo pipefail -c "
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq /tmp/$(basename "$deb") desktop-file-utils xdg-utils >/tmp/install.log 2>&1 || { tail -30 /tmp/install.log; exit 1; }
    echo 'installed'"
  quenlo_in_root --offline "$fresh" bash -euo pipefail -c "
    test -x /usr/bin/quenlonetwork
    version=\$(dpkg-query -W -f='\${Version}' quenlonetwork)
    said=\$(quenlonetwork --version)
    case \"\$said\" in \"quenlonetwork \${version%%-*} (Qt \"*) echo \"--version: \$said\" ;; *) echo \"--version says '\$said'\"; exit 1 ;; esac
    grep -q quenlonetwork /usr/share/applications/mimeinfo.cache && echo 'scheme registered in mimeinfo.cache'
    export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
    mkdir -p -m 700 \$HOME \$XDG_RUNTIME_DIR
    timeout 60 quenlonetwork --report-shown >/tmp/run.log 2>&1 &
    for i in \$(seq 1 300); do grep -q window-shown-epoch-ms /tmp/run.log && break; sleep 0.2; done
    kill %1 2>/dev/null || true
    wait 2>/dev/null || true
    grep -q window-shown-epoch-ms /tmp/run.log && echo 'launched' || { tail -20 /tmp/run.log; exit 1; }
    # Headless, without a session: it starts, says what it lacks and ends with its own code (2).
    status=0
    timeout 60 quenlonetwork --headless >/tmp/headless.log 2>&1 || status=\$?
    [ \"\$status\" -eq 2 ] && grep -q 'session' /tmp/headless.log && echo 'headless start: ends with code 2 for want of a session' \
      || { echo \"headless start ended with \$status\"; tail -20 /tmp/headless.log; exit 1; }
    apt-get purge -y -qq quenlonetwork >/dev/null
    test ! -e /usr/bin/quenlonetwork && test ! -e /usr/lib/quenlonetwork && echo 'removed cleanly'
    ! grep -q quenlonetwork /usr/share/applications/mimeinfo.cache && echo 'scheme unregistered'"
}

release_here="$("$QUENLO_ROOT/scripts/setup.sh" --release)"
if [ "${1:-}" = "--verify-only" ]; then
  [ -f "${2:-}" ] || { echo "usage: scripts/package.sh --verify-only DEB" >&2; exit 2; }
  verify "$2" "${QUENLO_RELEASE:-$release_here}"
  exit 0
fi

preset="${QUENLO_PACKAGE_PRESET:-release}"
./scripts/setup.sh
quenlo_build "$preset"
(cd "build/$preset" && cpack -G DEB >cpack.log 2>&1) || { tail -30 "build/$preset/cpack.log" >&2; exit 1; }
deb="$(ls -t "build/$preset"/quenlonetwork_*.deb | head -1)"
echo "Package: $deb"
dpkg-deb -f "$deb" Package Version Depends
# Debian's own checks, with this release's lintian: no error and no warning.
report="$(lintian --tag-display-limit 0 --fail-on error,warning "$deb" 2>&1)" || { echo "$report" >&2; echo "lintian ($(lintian --version)) has findings" >&2; exit 1; }
report="$(grep -v 'running with root privileges' <<<"$report" || true)"
[ -z "$report" ] || { echo "$report" >&2; echo "lintian ($(lintian --version)) has findings" >&2; exit 1; }
echo "lintian: no findings ($(lintian --version))"

[ "${1:-}" = "--verify-chroot" ] || exit 0
verify "$deb" "$release_here"

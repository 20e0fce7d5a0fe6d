#!/usr/bin/env bash
# Builds the release preset and its Debian package (build/release/quenlonetwork_<version>_<arch>.deb),
# checked with this release's lintian.
#   scripts/package.sh                  build the package
#   scripts/package.sh --verify-chroot  also install it into a fresh root of this machine's release
#                                       (debootstrap, kept in /var/cache/quenlo-roots), start it there
#                                       (--version, the window, a headless node that registers with localnet,
#                                       runs a job and ends with 0 on SIGTERM), check the URL scheme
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
      || { echo \"headless start ended with \$status\"; tail -20 /tmp/headless.log; exit 1; }"
  headless_against_localnet "$fresh" "$release"
  quenlo_in_root --offline "$fresh" bash -euo pipefail -c "
    apt-get purge -y -qq quenlonetwork >/dev/null
    test ! -e /usr/bin/quenlonetwork && test ! -e /usr/lib/quenlonetwork && echo 'removed cleanly'
    ! grep -q quenlonetwork /usr/share/applications/mimeinfo.cache && echo 'scheme unregistered'"
}

# The installed package's headless node against localnet, in a network namespace of its own: it
# registers on the job channel, runs a job and sends its result, and ends with 0 on SIGTERM.
# localnet and the session file's maker come from the release build of the same release (this
# machine's, or the build root's for the other release: QUENLO_BUILD_ROOT).
headless_against_localnet() {
  local fresh="$1" release="$2"
  unshare -n bash -euo pipefail -c '
    fresh="$1"; build_root="$2"; here="$3"
    source "$here/scripts/lib.sh"; source "$here/scripts/roots.sh"
    ip link set lo up
    tools() { if [ -n "$build_root" ]; then quenlo_in_root "$build_root" "/src/quenlo/build/release/bin/$1" "${@:2}"; else "$here/build/release/bin/$1" "${@:2}"; fi; }
    work="$fresh/tmp/headless"; mkdir -p -m 700 "$work"
    inside=/tmp/headless; [ -n "$build_root" ] && { mkdir -p -m 700 "$build_root/tmp/headless"; inside_build="$build_root/tmp/headless"; } || inside_build="$work"
    tools localnet --port 18080 --ws-port 18081 --x-port 18082 --x-web-port 18083 --ic-port 18084 --auto-register >"$work/localnet.log" 2>&1 &
    localnet=$!
    _quenlo_cleanup+=("kill $localnet 2>/dev/null")
    for _ in $(seq 100); do curl -sf http://127.0.0.1:18080/_control/ws/clients >/dev/null && break; sleep 0.2; done
    printf "correct horse battery
" >"$inside_build/passphrase"; chmod 600 "$inside_build/passphrase"
    session_in_tools=/tmp/headless/session; [ -z "$build_root" ] && session_in_tools="$work/session"
    tools make_session "$session_in_tools" "${session_in_tools%/session}/passphrase" package_check >/dev/null
    [ "$inside_build" = "$work" ] || cp "$inside_build/session" "$inside_build/passphrase" "$work/"
    chmod 600 "$work/session" "$work/passphrase"
    quenlo_in_root "$fresh" env HOME=/tmp/headless/home XDG_RUNTIME_DIR=/tmp/headless/run QTWEBENGINE_DISABLE_SANDBOX=1 \
      bash -c "mkdir -p -m 700 \$HOME \$XDG_RUNTIME_DIR && echo \$\$ >$inside/node.pid && exec quenlonetwork --headless --session-file $inside/session --passphrase-file $inside/passphrase" \
      >"$work/node.log" 2>&1 &
    node=$!
    ok=""
    for _ in $(seq 300); do grep -q "node registered on the job channel: ready" "$work/node.log" && { ok=1; break; }; kill -0 $node 2>/dev/null || break; sleep 0.2; done
    [ -n "$ok" ] || { tail -20 "$work/node.log"; echo "the headless node did not register with localnet"; exit 1; }
    echo "headless: registered on localnet'"'"'s job channel"
    curl -sf -XPOST http://127.0.0.1:18080/_control/ws/job -d "{\"job\":{\"type\":\"HTML\",\"url\":\"http://127.0.0.1:18083/plain\",\"job_id\":\"package-check\"},\"reward\":0.25}" >/dev/null
    ok=""
    for _ in $(seq 300); do grep -q "result sent" "$work/node.log" && { ok=1; break; }; sleep 0.2; done
    [ -n "$ok" ] || { tail -20 "$work/node.log"; echo "the headless node sent no result"; exit 1; }
    echo "headless: ran a job and sent its result"
    # The stop goes to the node itself (its process id, written as it started).
    kill -TERM "$(cat "$work/node.pid")"
    status=0; wait $node || status=$?
    [ "$status" -eq 0 ] && echo "headless: ended with 0 on SIGTERM" || { tail -20 "$work/node.log"; echo "the headless node ended with $status"; exit 1; }
  ' _ "$fresh" "${QUENLO_BUILD_ROOT:-}" "$QUENLO_ROOT"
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

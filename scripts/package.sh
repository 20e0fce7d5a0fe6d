#!/usr/bin/env bash
# Builds the release preset and its Debian package (build/release/quenlonetwork_<version>_<arch>.deb).
#   scripts/package.sh                 build the package
#   scripts/package.sh --verify-chroot also install it into a fresh Debian 12 root (debootstrap), start it
#                                      there, check that the URL scheme is registered, and remove it again
#   QUENLO_PACKAGE_PRESET=debug ...    package another preset's build (the shipped package is the release one)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$QUENLO_ROOT"

preset="${QUENLO_PACKAGE_PRESET:-release}"
./scripts/setup.sh
quenlo_build "$preset"
(cd "build/$preset" && cpack -G DEB >cpack.log 2>&1) || { tail -30 "build/$preset/cpack.log" >&2; exit 1; }
deb="$(ls -t "build/$preset"/quenlonetwork_*.deb | head -1)"
echo "Package: $deb"
dpkg-deb -f "$deb" Package Version Depends

[ "${1:-}" = "--verify-chroot" ] || exit 0

# A clean Debian 12 root, the package installed with its dependencies, started, then purged.
[ "$(id -u)" -eq 0 ] || { echo "the chroot check runs as root" >&2; exit 1; }
command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null
root="$(mktemp -d /var/tmp/quenlo-chroot.XXXXXX)"
_quenlo_cleanup+=("umount -R '$root/proc' '$root/dev' 2>/dev/null; rm -rf '$root'")
echo "Bootstrapping Debian 12 into $root (a few minutes)"
debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$root.log" 2>&1 || { tail "$root.log" >&2; exit 1; }
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
cp "$deb" "$root/tmp/"
chroot "$root" bash -euo pipefail -c "
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq /tmp/$(basename "$deb") desktop-file-utils xdg-utils >/tmp/install.log 2>&1 || { tail -30 /tmp/install.log; exit 1; }
  echo 'installed'
  test -x /usr/bin/quenlonetwork
  grep -q quenlonetwork /usr/share/applications/mimeinfo.cache && echo 'scheme registered in mimeinfo.cache'
  export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run QT_QPA_PLATFORM=offscreen
  mkdir -p -m 700 \$HOME \$XDG_RUNTIME_DIR
  timeout 60 quenlonetwork --report-shown >/tmp/run.log 2>&1 &
  for i in \$(seq 1 300); do grep -q window-shown-epoch-ms /tmp/run.log && break; sleep 0.2; done
  kill %1 2>/dev/null || true
  grep -q window-shown-epoch-ms /tmp/run.log && echo 'launched'
  apt-get purge -y -qq quenlonetwork >/dev/null
  test ! -e /usr/bin/quenlonetwork && test ! -e /usr/lib/quenlonetwork && echo 'removed cleanly'
  ! grep -q quenlonetwork /usr/share/applications/mimeinfo.cache && echo 'scheme unregistered'
"

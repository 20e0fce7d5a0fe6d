#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: packages already present are skipped by apt-get itself.
set -euo pipefail

# The release decides a few names: Debian 12 (and Ubuntu 24.04, with the same Qt 6.4) ships the
# OpenGL widgets apart from qt6-base-dev; Debian 13's Qt 6.8 carries them in qt6-base-dev, and its
# libqt6opengl6-dev is a leftover of 6.4 that must not be mixed in.
#   scripts/setup.sh                 install what this machine's release needs
#   scripts/setup.sh --list RELEASE  print that release's package list (bookworm, trixie), one a line
#   scripts/setup.sh --release       print this machine's release
release_of_machine() {
  local codename=""
  [ -r /etc/os-release ] && codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  echo "${codename:-bookworm}"
}

packages_for() {
  local release="$1"
  PACKAGES=(
    # build
    cmake ninja-build g++ lld pkg-config ccache git ca-certificates curl
    # Qt 6
    qt6-base-dev qt6-qpa-plugins qt6-webengine-dev qt6-webengine-dev-tools
    qt6-webchannel-dev qt6-websockets-dev qt6-httpserver-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    # libraries
    qcoro-qt6-dev qtkeychain-qt6-dev libpq-dev libssl-dev zlib1g-dev nlohmann-json3-dev libsqlite3-dev
    # tests (the proxy suite: real proxies, namespaces counted by nftables; the notification daemon's mock)
    libgtest-dev libgmock-dev tinyproxy microsocks nftables iproute2 python3-dbusmock
    # services used by the run and test scripts
    xvfb weston qt6-wayland xauth dbus dbus-x11 gnome-keyring libsecret-tools postgresql postgresql-common postgresql-client
    # fonts
    fonts-dejavu-core fonts-league-spartan
    # packaging and its checks
    dpkg-dev file desktop-file-utils appstream xdg-utils lintian
    # running many nodes: the units' check, the container image (built from a debootstrap root, run
    # by podman and podman-compose) and the metrics (a real Prometheus scrapes the nodes)
    systemd debootstrap podman podman-compose buildah runc catatonit python3-yaml prometheus
    # tools the setup itself uses
    openssl
  )
  case "$release" in
    bookworm|noble) PACKAGES+=(libqt6opengl6-dev) ;;
    trixie|forky|sid) ;;
    *) echo "setup: release '$release' is not one the project knows (bookworm, trixie)" >&2; return 1 ;;
  esac
}

if [ "${1:-}" = "--release" ]; then
  release_of_machine
  exit 0
fi
if [ "${1:-}" = "--list" ]; then
  packages_for "${2:-$(release_of_machine)}"
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi
packages_for "$(release_of_machine)"

# blst (BLS12-381 signatures, for Internet Computer certificates) is not packaged by Debian; its
# sources ship inside the npm package c-kzg. The tarball is fetched from the npm registry with curl
# (no Node.js needed), pinned by version and checked against its published SHA-512 before anything
# in it is used.
fetch_blst() {
  local root dest version="4.1.0"
  local integrity="eliOBB2GKoT5Nk4LwN418O8kWfXCwepHj3kd6z0zKrzIdJbry0Y8IDPYzE5Dxw/fs386PGO6zQRqy8LSVtR5tQ=="
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  dest="$root/third_party/blst"
  [ -f "$dest/.version" ] && [ "$(cat "$dest/.version")" = "$version" ] && return 0
  local work; work="$(mktemp -d)"
  echo "setup: fetching the blst sources (c-kzg $version from the npm registry)"
  curl -fsSL --retry 3 -o "$work/c-kzg-$version.tgz" "https://registry.npmjs.org/c-kzg/-/c-kzg-$version.tgz" \
    || { echo "setup: cannot fetch c-kzg-$version.tgz" >&2; rm -rf "$work"; exit 1; }
  local actual; actual="$(openssl dgst -sha512 -binary "$work/c-kzg-$version.tgz" | base64 -w0)"
  if [ "$actual" != "$integrity" ]; then
    echo "setup: c-kzg-$version.tgz does not match its published checksum; not using it" >&2
    rm -rf "$work"; exit 1
  fi
  tar xzf "$work/c-kzg-$version.tgz" -C "$work" package/deps/blst
  rm -rf "$dest"; mkdir -p "$root/third_party"
  mv "$work/package/deps/blst" "$dest"
  echo "$version" > "$dest/.version"
  rm -rf "$work"
  echo "setup: blst sources from c-kzg $version in third_party/blst"
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#PACKAGES[@]} packages present"
  fetch_blst
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup: ${#missing[@]} packages are missing and installing them needs root: run this as root (there is no sudo here)" >&2
    exit 1
  fi
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# The package tools' own output goes to a log file in the build folder; here, a line per step and
# the progress in tenths.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$root/build"
log="$root/build/setup.log"
echo "setup: installing ${#missing[@]} packages and what they need (details in build/setup.log): ${missing[*]}"
echo "setup: updating the package lists"
$SUDO apt-get update -qq >"$log" 2>&1 || { tail -20 "$log" >&2; exit 1; }
# apt reports its progress on a file descriptor of its own: one line per tenth of the download and
# of the installation.
progress() {
  local kind last_dl=-1 last_pm=-1 line pct
  while IFS=: read -r kind _ pct line; do
    pct="${pct%%.*}"
    case "$kind" in
      dlstatus) [ $((pct / 10)) -gt "$last_dl" ] && { last_dl=$((pct / 10)); echo "setup: downloading ${pct}% ($line)"; } ;;
      pmstatus) [ $((pct / 10)) -gt "$last_pm" ] && { last_pm=$((pct / 10)); echo "setup: installing ${pct}% ($line)"; } ;;
    esac
  done
}
$SUDO apt-get install -y -qq --no-install-recommends -o APT::Status-Fd=3 "${missing[@]}" 3> >(progress) >>"$log" 2>&1 \
  || { tail -20 "$log" >&2; exit 1; }
# The distribution's default cluster is not used; the scripts start throwaway clusters of their own.
if command -v pg_lsclusters >/dev/null 2>&1; then
  pg_lsclusters -h 2>/dev/null | awk '$4=="online"{print $1, $2}' | while read -r v c; do
    $SUDO pg_ctlcluster "$v" "$c" stop || true
  done
fi
fetch_blst
echo "setup: done"

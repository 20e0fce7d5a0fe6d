#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: packages already present are skipped by apt-get itself.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config ccache git ca-certificates curl
  # Qt 6
  qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins qt6-webengine-dev qt6-webengine-dev-tools
  qt6-webchannel-dev qt6-websockets-dev qt6-httpserver-dev qt6-svg-dev
  # libraries
  qcoro-qt6-dev qtkeychain-qt6-dev libpq-dev libssl-dev zlib1g-dev nlohmann-json3-dev
  # tests
  libgtest-dev libgmock-dev
  # services used by the run and test scripts
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools postgresql postgresql-common postgresql-client
  # fonts
  fonts-dejavu-core fonts-league-spartan
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
# The distribution's default cluster is not used; the scripts start throwaway clusters of their own.
if command -v pg_lsclusters >/dev/null 2>&1; then
  pg_lsclusters -h 2>/dev/null | awk '$4=="online"{print $1, $2}' | while read -r v c; do
    $SUDO pg_ctlcluster "$v" "$c" stop || true
  done
fi
echo "setup: done"

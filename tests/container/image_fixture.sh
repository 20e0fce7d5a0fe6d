#!/usr/bin/env bash
# The container image the container tests share, built once per test run from this build's package
# (scripts/image.sh: a debootstrap Debian 12 root, no base image pulled) and removed after them.
#   image_fixture.sh build SOURCE_DIR BUILD_DIR   builds it; its name goes to BUILD_DIR/container-image
#   image_fixture.sh remove BUILD_DIR             removes it
# Root only (the root is made with debootstrap and chroot). The roots are kept in
# /var/cache/quenlo-roots/44 (QUENLO_IMAGE_CACHE): the first build bootstraps Debian 12 and installs
# the package's dependencies (about 3 minutes), later ones take under a minute.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d /var/tmp/quenlo-image-fixture.XXXXXX)"
trap 'rm -rf "$work"' EXIT
source "$here/lib.sh"

case "${1:-}" in
  build)
    src="$2"; build="$3"
    [ "$(id -u)" -eq 0 ] || skip "building the image needs root"
    for tool in podman buildah debootstrap; do
      command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
    done
    # The image is a Debian 12 root with the package installed: a package built on another release
    # (scripts/test-in-root.sh trixie) needs that release's libraries, which Debian 12 has not.
    [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = bookworm ] || skip "the image is Debian 12's; its package is built on Debian 12"
    podman_settings
    # The image of an earlier run of this build that was cut short.
    if [ -f "$build/container-image" ]; then
      podman rmi -f "$(cat "$build/container-image")" >/dev/null 2>&1 || true
      rm -f "$build/container-image"
    fi
    tag="localhost/quenlonetwork:test-$(run_id)"
    (cd "$build" && cpack -G DEB -B "$work/deb" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1) || fail "cpack"
    "$src/scripts/image.sh" --deb "$(ls "$work"/deb/*.deb)" --tag "$tag" >"$work/image.log" 2>&1 || fail "scripts/image.sh"
    tail -1 "$work/image.log"
    echo "$tag" >"$build/container-image"
    ;;
  remove)
    build="$2"
    [ -f "$build/container-image" ] || skip "no image was built"
    podman_settings
    podman rmi -f "$(cat "$build/container-image")" >/dev/null 2>&1 || true
    rm -f "$build/container-image"
    ;;
  *) echo "usage: image_fixture.sh build SOURCE_DIR BUILD_DIR | remove BUILD_DIR" >&2; exit 2 ;;
esac

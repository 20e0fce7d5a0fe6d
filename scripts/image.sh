#!/usr/bin/env bash
# Builds the node's container image offline from a registry's point of view: a Debian 12 root made
# by debootstrap, the project's Debian package installed into it, a non-root user, tini as the init
# that reaps, and the node started from a secret folder (deploy/image/entrypoint.sh). No base image
# is pulled. Needs root, debootstrap and buildah (scripts/setup.sh installs them).
#   scripts/image.sh                      build the release package (scripts/package.sh) and the image
#   scripts/image.sh --deb FILE           the image of that package instead
#   scripts/image.sh --tag NAME:TAG       the image's name (default quenlonetwork:<version>)
#   QUENLO_IMAGE_CACHE=DIR                where the roots are kept between builds
#                                         (default /var/cache/quenlo-roots/44; never in the repository)
# The Debian root and the package's dependencies are kept as tarballs in the cache, keyed by the
# package's dependencies, so a later build of the same dependencies installs no package again.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$QUENLO_ROOT"

deb=""; tag=""
while [ $# -gt 0 ]; do
  case "$1" in
    --deb) deb="$2"; shift 2 ;;
    --tag) tag="$2"; shift 2 ;;
    *) echo "usage: scripts/image.sh [--deb FILE] [--tag NAME:TAG]" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "image: building the root needs root" >&2; exit 1; }
for tool in debootstrap buildah podman; do
  command -v "$tool" >/dev/null || { echo "image: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done
if [ -z "$deb" ]; then
  ./scripts/package.sh >/dev/null
  deb="$(ls -t build/release/quenlonetwork_*.deb | head -1)"
fi
deb="$(realpath "$deb")"
version="$(dpkg-deb -f "$deb" Version)"
tag="${tag:-quenlonetwork:$version}"
cache="${QUENLO_IMAGE_CACHE:-/var/cache/quenlo-roots/44}"
mkdir -p "$cache"
started=$SECONDS

# The root's folder, mounted for package scripts while it is worked on.
work="$(mktemp -d /var/tmp/quenlo-image.XXXXXX)"
root="$work/root"
mounted=()
cleanup() {
  for m in "${mounted[@]}"; do umount -l "$m" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
enter() {
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount --rbind /dev "$root/dev" && mounted+=("$root/dev")
}
leave() {
  for m in "${mounted[@]}"; do umount -l "$m" 2>/dev/null || true; done
  mounted=()
}

# 1. Debian 12, minimal (once).
base="$cache/bookworm-minbase.tar"
if [ ! -f "$base" ]; then
  echo "image: bootstrapping Debian 12 (minbase) into the cache (a few minutes, once)"
  mkdir -p "$work/base"
  debootstrap --variant=minbase bookworm "$work/base" http://deb.debian.org/debian >"$work/debootstrap.log" 2>&1 \
    || { tail -20 "$work/debootstrap.log" >&2; exit 1; }
  # The updates and security suites, as the host has them.
  [ -f /etc/apt/sources.list.d/debian.sources ] && cp /etc/apt/sources.list.d/debian.sources "$work/base/etc/apt/sources.list.d/" \
    && rm -f "$work/base/etc/apt/sources.list"
  tar -C "$work/base" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$work/base"
fi

# 2. The package's dependencies and tini (once per set of dependencies).
depends="$(dpkg-deb -f "$deb" Depends)"
key="$(printf '%s\ntini ca-certificates\n' "$depends" | sha256sum | cut -c1-16)"
runtime="$cache/runtime-$key.tar"
mkdir -p "$root"
if [ ! -f "$runtime" ]; then
  echo "image: installing the package's dependencies into the root (once for these dependencies)"
  tar -C "$root" -xf "$base"
  enter
  cp "$deb" "$root/tmp/quenlonetwork.deb"
  chroot "$root" /bin/sh -ec '
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends /tmp/quenlonetwork.deb tini ca-certificates
    dpkg -r quenlonetwork
    apt-get clean
    rm -rf /var/lib/apt/lists/* /tmp/quenlonetwork.deb' >"$work/apt.log" 2>&1 || { tail -30 "$work/apt.log" >&2; exit 1; }
  leave
  tar -C "$root" -cf "$runtime.part" . && mv "$runtime.part" "$runtime"
  rm -rf "$root"; mkdir -p "$root"
  # Older sets of dependencies are not kept.
  find "$cache" -maxdepth 1 -name 'runtime-*.tar' ! -name "runtime-$key.tar" -delete
fi

# 3. The package, the user, the start.
tar -C "$root" -xf "$runtime"
cp "$deb" "$root/tmp/quenlonetwork.deb"
install -m 0755 deploy/image/entrypoint.sh "$root/usr/lib/quenlonetwork-entrypoint"
enter
chroot "$root" /bin/sh -ec '
  dpkg -i /tmp/quenlonetwork.deb >/dev/null
  rm /tmp/quenlonetwork.deb
  groupadd --system --gid 10001 quenlo
  useradd --system --uid 10001 --gid quenlo --home-dir /home/quenlo --create-home --shell /usr/sbin/nologin quenlo
  install -d -o quenlo -g quenlo -m 0700 /var/lib/quenlo /run/quenlo
  # What a node never reads: manuals, info pages, the package tools caches.
  rm -rf /usr/share/man/* /usr/share/info/* /var/cache/debconf/*-old /var/log/*.log' >"$work/install.log" 2>&1 \
  || { cat "$work/install.log" >&2; exit 1; }
leave
tar -C "$root" -cf "$work/rootfs.tar" .

# 4. The image (Docker format: it carries the health check).
container="$(buildah from --format docker scratch)"
buildah add --quiet "$container" "$work/rootfs.tar" / >/dev/null
buildah config \
  --user 10001:10001 \
  --workingdir /home/quenlo \
  --env PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  --env HOME=/home/quenlo \
  --env LANG=C.UTF-8 \
  --env XDG_DATA_HOME=/var/lib/quenlo/data \
  --env XDG_CONFIG_HOME=/var/lib/quenlo/config \
  --env XDG_CACHE_HOME=/var/lib/quenlo/cache \
  --env XDG_RUNTIME_DIR=/run/quenlo \
  --env QT_QPA_PLATFORM=offscreen \
  --env QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
  --volume /var/lib/quenlo \
  --stop-signal SIGTERM \
  --entrypoint '["/usr/bin/tini", "--", "/usr/lib/quenlonetwork-entrypoint"]' \
  --cmd '[]' \
  --healthcheck 'CMD /usr/bin/quenlonetwork health --live' \
  --healthcheck-interval 30s --healthcheck-timeout 10s --healthcheck-start-period 60s --healthcheck-retries 3 \
  --label org.opencontainers.image.title=quenlonetwork \
  --label "org.opencontainers.image.version=$version" \
  "$container"
buildah commit --quiet --format docker --rm "$container" "$tag" >/dev/null
size="$(podman image inspect --format '{{.Size}}' "$tag")"
echo "image: $tag, $((size / 1024 / 1024)) MiB, built in $((SECONDS - started)) s"

# Debian roots made with debootstrap: one to build and test in on the other release, and fresh
# ones to install a package into. Source it after lib.sh; do not run it.
#
# Everything lives outside the clone, under QUENLO_ROOTS (/var/cache/quenlo-roots by default):
#   RELEASE-minbase-rN.tar   the bare root of a release (debootstrap minbase, git, CA certificates)
#   RELEASE-KEY/             the build root: the bare root plus the release's package list from
#                            scripts/setup.sh; KEY is a hash of that list, so a changed list makes a
#                            new root and the old one goes. The clone is copied to /src/quenlo in it,
#                            whose build folder and compiler cache stay between runs.
QUENLO_ROOTS="${QUENLO_ROOTS:-/var/cache/quenlo-roots}"
# Raised whenever the way a root is made changes, so that older roots are not used.
_quenlo_root_recipe=1

quenlo_require_root_user() {
  [ "$(id -u)" -eq 0 ] || { echo "roots are made and entered as root (debootstrap, mount namespaces, pivot_root)" >&2; return 1; }
}

quenlo_check_release() {
  case "$1" in
    bookworm | trixie) ;;
    *) echo "unknown release '$1': bookworm (Debian 12) or trixie (Debian 13)" >&2; return 1 ;;
  esac
}

# The bare root of RELEASE as a tarball, made once; prints its path.
quenlo_minbase() {
  local release="$1" tar tmp
  tar="$QUENLO_ROOTS/$release-minbase-r$_quenlo_root_recipe.tar"
  if [ ! -f "$tar" ]; then
    command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null
    mkdir -p "$QUENLO_ROOTS/logs"
    tmp="$QUENLO_ROOTS/$release-minbase.tmp"
    rm -rf "$tmp"
    echo "roots: debootstrap of $release (a few minutes; log in $QUENLO_ROOTS/logs)" >&2
    debootstrap --variant=minbase --include=ca-certificates,git "$release" "$tmp" http://deb.debian.org/debian \
      >"$QUENLO_ROOTS/logs/$release-minbase.log" 2>&1 || { tail -5 "$QUENLO_ROOTS/logs/$release-minbase.log" >&2; return 1; }
    _quenlo_root_sources "$release" "$tmp"
    tar -C "$tmp" -cf "$tar.part" . && mv "$tar.part" "$tar"
    rm -rf "$tmp"
  fi
  echo "$tar"
}

_quenlo_root_sources() {
  local release="$1" dir="$2"
  cat >"$dir/etc/apt/sources.list" <<EOF
deb http://deb.debian.org/debian $release main
deb http://deb.debian.org/debian $release-updates main
deb http://deb.debian.org/debian-security $release-security main
EOF
  # No service a package installs is started inside a root.
  printf '#!/bin/sh\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
  chmod 755 "$dir/usr/sbin/policy-rc.d"
}

# A fresh bare root of RELEASE in DIR (which must not exist yet).
quenlo_fresh_root() {
  local release="$1" dir="$2" tar
  tar="$(quenlo_minbase "$release")" || return 1
  mkdir -p "$dir"
  tar -C "$dir" -xf "$tar"
  # dpkg need not wait for the disk in a throwaway root.
  echo force-unsafe-io >"$dir/etc/dpkg/dpkg.cfg.d/quenlo-unsafe-io"
}

# What a root takes from the machine at each entry: its name servers and its certificate
# authorities (the machine's own may trust more than the release's package does).
_quenlo_root_host_files() {
  cp /etc/resolv.conf "$1/etc/resolv.conf"
  [ -f /etc/ssl/certs/ca-certificates.crt ] && mkdir -p "$1/etc/ssl/certs" \
    && cp /etc/ssl/certs/ca-certificates.crt "$1/etc/ssl/certs/ca-certificates.crt"
  return 0
}

# Runs a command in a root, in a mount namespace of its own (the mounts go with it): /proc, /sys,
# /dev and a private /dev/shm. With --offline it also gets a network namespace with only a loopback,
# so its fixed ports meet no other run's. The environment is the root's own plus a few variables.
# The root becomes the namespace's own root (pivot_root, the machine's tree detached), not a chroot:
# the kernel lets no chrooted process make a user namespace, and the web engine's sandbox, run by
# the tests as an unprivileged user, needs them.
#   quenlo_in_root [--offline] DIR COMMAND...
quenlo_in_root() {
  local net=()
  if [ "$1" = "--offline" ]; then net=(-n); shift; fi
  local dir="$1"; shift
  _quenlo_root_host_files "$dir"
  unshare -m --propagation private "${net[@]}" bash -euc '
    dir="$1"; shift
    # pivot_root takes a mount point: the root bound onto itself, with the others mounted on it.
    mount --bind "$dir" "$dir"
    mount -t proc proc "$dir/proc"
    mount -t sysfs sysfs "$dir/sys"
    mount --rbind /dev "$dir/dev"
    mount -t tmpfs -o mode=1777,size=4g tmpfs "$dir/dev/shm"
    ip link set lo up 2>/dev/null || true
    # The old tree ends up stacked on the new root and is detached from there (by the umount of the root).
    cd "$dir"
    pivot_root . .
    umount -l .
    cd /
    exec /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      ${CI:+CI="$CI"} ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL"} \
      "$@"
  ' _ "$dir" "$@"
}

# The build root of RELEASE, made when missing (bare root + the release's packages); prints its path.
quenlo_build_root() {
  local release="$1" key dir old
  key="$( { "$QUENLO_ROOT/scripts/setup.sh" --list "$release"; echo "recipe $_quenlo_root_recipe"; } | sha256sum | cut -c1-12)"
  dir="$QUENLO_ROOTS/$release-$key"
  if [ ! -f "$dir/.quenlo-ready" ]; then
    rm -rf "$dir"
    quenlo_fresh_root "$release" "$dir" || return 1
    # An outdated root of the release goes; its build folder and compiler cache move into the new
    # one, whose build then stays incremental.
    for old in "$QUENLO_ROOTS/$release"-*/; do
      old="${old%/}"
      [ -d "$old" ] && [ "$old" != "$dir" ] && [ -f "$old/.quenlo-ready" ] || continue
      echo "roots: replacing the outdated $old (its package list changed)" >&2
      mkdir -p "$dir/src/quenlo" "$dir/root/.cache"
      [ -d "$old/src/quenlo/build" ] && mv "$old/src/quenlo/build" "$dir/src/quenlo/build"
      [ -d "$old/root/.cache/ccache" ] && mv "$old/root/.cache/ccache" "$dir/root/.cache/ccache"
      rm -rf "$old"
    done
    quenlo_sync_clone "$dir"
    echo "roots: installing $release's packages into $dir (log: $dir/src/quenlo/build/setup.log)" >&2
    quenlo_in_root "$dir" bash -c 'apt-get update -qq && cd /src/quenlo && ./scripts/setup.sh' >&2 || return 1
    touch "$dir/.quenlo-ready"
  fi
  echo "$dir"
}

# Copies the clone's files (tracked and untracked, not ignored) to DIR/src/quenlo: a file whose
# content changed gets the time of the copy, so an incremental build there rebuilds what changed
# (and only that); files gone from the clone go there too. Its build folder and third_party stay.
quenlo_sync_clone() {
  local dest="$1/src/quenlo" incoming="$1/src/.quenlo-incoming" list
  mkdir -p "$dest"
  rm -rf "$incoming"; mkdir -p "$incoming"
  list="$incoming.list"
  (cd "$QUENLO_ROOT" && git ls-files -z --cached --others --exclude-standard \
    | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done) >"$list"
  (cd "$QUENLO_ROOT" && tar --null -T "$list" -cf -) | tar -C "$incoming" -xf -
  local f
  while IFS= read -r -d '' f; do
    if [ ! -e "$dest/$f" ] || ! cmp -s "$incoming/$f" "$dest/$f"; then
      mkdir -p "$(dirname "$dest/$f")"
      cp "$incoming/$f" "$dest/$f"
    fi
  done <"$list"
  # What the clone no longer has.
  (cd "$dest" && find . -type f ! -path './build/*' ! -path './third_party/*' -printf '%P\0') \
    | while IFS= read -r -d '' f; do [ -e "$incoming/$f" ] || rm -f "$dest/$f"; done
  rm -rf "$incoming" "$list"
}

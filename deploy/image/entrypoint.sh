#!/bin/sh
# The node in a container (run by tini as the image's non-root user): its session file and
# passphrase come from a secret folder ($QUENLO_SECRETS, /run/secrets/quenlo by default: files
# "session" and "passphrase"), never from the environment or the command line. Extra arguments go
# to the node (e.g. --metrics-port 9464).
set -eu
secrets="${QUENLO_SECRETS:-/run/secrets/quenlo}"
for name in session passphrase; do
  if [ ! -r "$secrets/$name" ]; then
    echo "quenlonetwork: no readable $secrets/$name: mount the node's secret there (files session and passphrase)" >&2
    exit 2
  fi
done
# A secret volume belongs to root or is readable by a group; the node reads only files of its own
# user that nobody else may read. Copies go to a private folder in memory (/dev/shm is a tmpfs),
# or, where /dev/shm is not ours to write (a volume of root's), to the runtime folder.
umask 077
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
if [ -w /dev/shm ]; then
  credentials=/dev/shm/quenlo-credentials
else
  credentials="$XDG_RUNTIME_DIR/credentials"
  echo "quenlonetwork: /dev/shm is not writable: the credentials are kept in $credentials"
fi
mkdir -p "$credentials"
cat "$secrets/session" >"$credentials/session"
cat "$secrets/passphrase" >"$credentials/passphrase"
# The engine keeps its shared memory in /dev/shm; containers often give it 64 MiB, too little for
# its pages: below 512 MiB it uses /tmp instead.
shm_kib="$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $2 }')"
if [ ! -w /dev/shm ] || [ -z "$shm_kib" ] || [ "$shm_kib" -lt 524288 ]; then
  echo "quenlonetwork: /dev/shm has ${shm_kib:-no} KiB$([ -w /dev/shm ] || echo ' and is not writable'): the web engine keeps its shared memory in /tmp"
  QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --disable-dev-shm-usage"
  export QTWEBENGINE_CHROMIUM_FLAGS
fi
exec /usr/bin/quenlonetwork --headless --session-file "$credentials/session" --passphrase-file "$credentials/passphrase" "$@"

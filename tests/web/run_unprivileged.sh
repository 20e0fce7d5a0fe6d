#!/usr/bin/env bash
# Runs a test program as a user's node runs: not as root, with nothing in the environment turning
# the browser's sandbox off (the sanitizers' settings of a sanitized build are kept). As root it becomes the user nobody (65534), in a home of its own; as
# any other user it stays that user.
# Usage: run_unprivileged.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
program="$1"
shift
unset QTWEBENGINE_DISABLE_SANDBOX
flags=" ${QTWEBENGINE_CHROMIUM_FLAGS:-} "
export QTWEBENGINE_CHROMIUM_FLAGS="$(echo "${flags/ --no-sandbox / }" | xargs)"
if [ "$(id -u)" -ne 0 ]; then
  exec "$program" "$@"
fi
home="$(mktemp -d /tmp/quenlo-unprivileged.XXXXXX)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/runtime" "$home/tmp"
chmod 700 "$home/runtime"
chown -R 65534:65534 "$home"
# The program, its libraries and localnet must be reachable for that user: a tree below a folder
# only root may enter (such as /root) is not. Then the test is skipped (exit code 77), said here.
if ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$program"; then
  echo "run_unprivileged.sh: SKIPPED: the user nobody cannot reach $program; build in a folder others may enter to run this test" >&2
  exit 77
fi
exec setpriv --reuid=65534 --regid=65534 --clear-groups \
  env -i PATH="$PATH" HOME="$home" TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/runtime" \
  XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
  LANG="${LANG:-C.UTF-8}" QT_QPA_PLATFORM=offscreen \
  ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} "$program" "$@"

#!/usr/bin/env bash
# Sets everything up, builds the app and starts it. Arguments are passed to the app.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$QUENLO_ROOT"

./scripts/setup.sh
quenlo_build release --target quenlonetwork --target localnet
quenlo_ensure_display
quenlo_web_engine_env
quenlo_runtime_dir
# The local profile's remote error log: a throwaway cluster on its port, removed when the app ends.
if (exec 3<>/dev/tcp/127.0.0.1/15432) 2>/dev/null; then
  echo "Port 15432 is taken: not starting the local log database (errors stay queued in the app)." >&2
else
  quenlo_start_postgres 15432
fi

# The stand-in network on the local profile's ports; unknown principals become new users.
if (exec 3<>/dev/tcp/127.0.0.1/18080) 2>/dev/null; then
  echo "Port 18080 is taken: assuming localnet already runs there." >&2
else
  "$QUENLO_ROOT/build/release/bin/localnet" --auto-register &
  localnet_pid=$!
  _quenlo_cleanup+=("kill $localnet_pid 2>/dev/null")
fi

app="$QUENLO_ROOT/build/release/bin/quenlonetwork"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  # No session bus (a bare console or CI): give the app one of its own.
  dbus-run-session -- "$app" "$@"
else
  "$app" "$@"
fi

#!/usr/bin/env bash
# Sets everything up, builds the app and runs it against localnet, the local stand-in network, with
# the local log database. Arguments are passed to the app. Ctrl-C (or closing the window) stops all
# of it.
#   QUENLO_PRESET=release scripts/run.sh    to run a release build instead of the shared debug build
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$QUENLO_ROOT"
preset="${QUENLO_PRESET:-debug}"

./scripts/setup.sh
# The same build tree as the test command, so the first run costs one build, not two.
quenlo_build "$preset" --target quenlonetwork --target localnet
quenlo_ensure_display
quenlo_web_engine_env
quenlo_runtime_dir
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  # No desktop session (a bare console, a server): a session bus and a keyring of the app's own,
  # so that the sign-in can be kept in a Secret Service. It is thrown away at the end.
  quenlo_start_keyring
fi
# The local profile's remote error log: a throwaway cluster on its port, removed when the app ends.
if (exec 3<>/dev/tcp/127.0.0.1/15432) 2>/dev/null; then
  echo "Port 15432 is taken: not starting the local log database (errors stay queued in the app)." >&2
else
  quenlo_start_postgres 15432
fi

# The stand-in network on the local profile's ports: unknown principals become new users, and a job
# of another kind arrives every 20 seconds while the node is on.
if (exec 3<>/dev/tcp/127.0.0.1/18080) 2>/dev/null; then
  echo "Port 18080 is taken: assuming localnet already runs there." >&2
else
  # Its refusals go to a log in the build folder (never /tmp).
  "$QUENLO_ROOT/build/$preset/bin/localnet" --auto-register --job-every 20 >"$QUENLO_ROOT/build/$preset/localnet.log" 2>&1 &
  localnet_pid=$!
  _quenlo_cleanup+=("kill $localnet_pid 2>/dev/null; wait $localnet_pid 2>/dev/null")
fi

sed -e "s|@BUS@|${DBUS_SESSION_BUS_ADDRESS}|" -e "s|@PRESET@|$preset|" <<'TEXT'

Quenlo Network runs against localnet (everything stays on this machine):
  1. Press "Start", then "Connect with X": localnet's authorization page opens; sign in to its X with any
     name and the password localnet-x, then press "Authorize app".
  2. Enter the referral code QNL-7F3K (or press "Skip").
  3. On the dashboard press "On": localnet sends a job every 20 seconds; the balance rises as they complete.
Delegation sign-in instead of step 1's local key: press "Start", then read the device's public key
  DBUS_SESSION_BUS_ADDRESS='@BUS@' secret-tool lookup server QuenloNetwork user pubKey
open http://127.0.0.1:18084/ in a browser, paste the key and continue: the page opens a quenlonetwork://
link, which this app receives (run `build/@PRESET@/bin/quenlonetwork '<link>'` if the browser does not
hand it over; a second launch passes its link to the running app).
Ctrl-C here stops the app, localnet and the log database.

TEXT
app="$QUENLO_ROOT/build/$preset/bin/quenlonetwork"
"$app" "$@"

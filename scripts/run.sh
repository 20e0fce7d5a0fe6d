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

# What the journey's buttons read in the app's language.
start="$(quenlo_app_text SignIn Start)" connect="$(quenlo_app_text SignIn "Connect with X")"
verify="$(quenlo_app_text SignIn Verify)" skip="$(quenlo_app_text SignIn Skip)" on="$(quenlo_app_text Dashboard On)"
app_log="build/$preset/app.log"
if [ "$(quenlo_app_language)" = de ]; then
  cat <<TEXT

Quenlo Network läuft gegen localnet (alles bleibt auf diesem Rechner):
  1. „$start“ drücken, dann „$connect“: die Autorisierungsseite von localnet öffnet sich; dort bei dessen X mit
     einem beliebigen Namen und dem Passwort localnet-x anmelden, dann „Authorize app“ drücken.
  2. Den Empfehlungscode QNL-7F3K eingeben und „$verify“ drücken (oder „$skip“).
  3. In der Übersicht „$on“ drücken: localnet schickt alle 20 Sekunden einen Auftrag; der Kontostand steigt mit jedem.
Anmeldung mit Delegation statt des Schlüssels aus Schritt 1: „$start“ drücken, dann den öffentlichen Schlüssel lesen
  DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS' secret-tool lookup server QuenloNetwork user pubKey
http://127.0.0.1:18084/ im Browser öffnen, den Schlüssel einfügen und weiter: die Seite öffnet einen Link
quenlonetwork://…, den diese App empfängt (gibt der Browser ihn nicht weiter: \`build/$preset/bin/quenlonetwork '<Link>'\`;
ein zweiter Start reicht seinen Link an die laufende App weiter).
Die Konsole der App steht in $app_log, die von localnet in build/$preset/localnet.log; hier erscheint je Ereignis
eine Zeile (angemeldet, Ein, Auftrag gesendet, Belohnung). Strg-C beendet die App, localnet und die Log-Datenbank.

TEXT
else
  cat <<TEXT

Quenlo Network runs against localnet (everything stays on this machine):
  1. Press "$start", then "$connect": localnet's authorization page opens; sign in to its X with any
     name and the password localnet-x, then press "Authorize app".
  2. Enter the referral code QNL-7F3K and press "$verify" (or press "$skip").
  3. On the dashboard press "$on": localnet sends a job every 20 seconds; the balance rises as they complete.
Delegation sign-in instead of step 1's local key: press "$start", then read the device's public key
  DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS' secret-tool lookup server QuenloNetwork user pubKey
open http://127.0.0.1:18084/ in a browser, paste the key and continue: the page opens a quenlonetwork://
link, which this app receives (run \`build/$preset/bin/quenlonetwork '<link>'\` if the browser does not
hand it over; a second launch passes its link to the running app).
The app's console goes to $app_log, localnet's to build/$preset/localnet.log; here comes one line per event
(signed in, On, a job sent, a reward). Ctrl-C here stops the app, localnet and the log database.

TEXT
fi
app="$QUENLO_ROOT/build/$preset/bin/quenlonetwork"
# Said last, once everything has been stopped.
_quenlo_cleanup=("echo stopped" "${_quenlo_cleanup[@]}")
# The app's console (every request, reply and trace of a development build, and the engine's own
# lines) goes to the log; its event lines (standard output) come here.
status=0
"$app" --print-events "$@" 2>"$QUENLO_ROOT/$app_log" || status=$?
exit "$status"

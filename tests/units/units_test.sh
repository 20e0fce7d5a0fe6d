#!/usr/bin/env bash
# The shipped systemd units, checked as systemd reads them (systemd-analyze verify, every warning a
# failure) and for the supervision contract: a notify service with a watchdog, the session and its
# passphrase handed in as credentials, and the exit codes that must not restart it.
#   units_test.sh UNIT_DIR LAUNCHER
set -euo pipefail
units="$1"; launcher="$2"
if ! command -v systemd-analyze >/dev/null; then
  echo "SKIP: systemd-analyze is not installed (scripts/setup.sh installs systemd)"; exit 77
fi
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
fail() { echo "FAIL: $*" >&2; exit 1; }

for unit in quenlonetwork-headless.service quenlonetwork-headless@.service; do
  src="$units/$unit"
  [ -f "$src" ] || fail "no $unit"
  for key in '^Type=notify$' '^NotifyAccess=main$' '^WatchdogSec=[1-9]' '^LoadCredential=session:' '^LoadCredential=passphrase:' \
             '^ExecStart=/usr/bin/quenlonetwork --headless --session-file %d/session --passphrase-file %d/passphrase' \
             '^RestartPreventExitStatus=2 3$' '^Restart=on-failure$' '^TimeoutStopSec=[1-9]'; do
    grep -Eq "$key" "$src" || fail "$unit lacks $key"
  done
  # The passphrase never comes through the environment or the command line.
  if grep -E '^(Environment|ExecStart)=' "$src" | grep -qi 'PASSPHRASE='; then fail "$unit hands a passphrase over in clear"; fi
  # The drain (20 s by default) fits in the stop time.
  stop="$(sed -n 's/^TimeoutStopSec=//p' "$src")"
  [ "$stop" -gt 20 ] || fail "$unit: TimeoutStopSec=$stop leaves no time for the drain"
  # As systemd reads it, with the launcher of this build in place of /usr/bin's.
  name="${unit/@.service/@alpha.service}"
  sed "s|/usr/bin/quenlonetwork|$launcher|" "$src" > "$work/$name"
  for mode in --user --system; do
    report="$(XDG_RUNTIME_DIR="$work/run" systemd-analyze verify "$mode" --man=no "$work/$name" 2>&1)" || fail "$unit ($mode): $report"
    [ -z "$report" ] || fail "$unit ($mode): systemd-analyze says: $report"
  done
  echo "$unit: verified"
done

# The check itself sees a broken unit.
sed 's/^Type=notify/Type=notfy/' "$work/quenlonetwork-headless.service" > "$work/broken.service"
report="$(XDG_RUNTIME_DIR="$work/run" systemd-analyze verify --user --man=no "$work/broken.service" 2>&1 || true)"
[ -n "$report" ] || fail "systemd-analyze did not notice a broken unit"
echo "units: all verified"

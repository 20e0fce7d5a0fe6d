# Shared helpers of the run, test and bench scripts. Source it; do not run it.

# Repository root, whatever the caller's directory.
QUENLO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
_quenlo_cleanup=()

quenlo_on_exit() {
  local i
  for ((i = ${#_quenlo_cleanup[@]} - 1; i >= 0; i--)); do
    eval "${_quenlo_cleanup[i]}" || true
  done
}
trap quenlo_on_exit EXIT

# Builds the given preset (configuring it first when needed).
quenlo_build() {
  local preset="$1"; shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" "$@"
}

# Starts a virtual X server when there is no display, and exports DISPLAY.
# Starts a private Xvfb and prints its display name (":N").
_quenlo_start_xvfb() {
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  # In a session of its own: Ctrl-C reaches the app (which ends in order), not the display under it.
  setsid Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  local pid=$!
  _quenlo_cleanup+=("kill $pid 2>/dev/null; wait $pid 2>/dev/null")
  local i
  for i in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  XVFB_DISPLAY=":$n"
}

quenlo_ensure_display() {
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    return 0
  fi
  _quenlo_start_xvfb
  export DISPLAY="$XVFB_DISPLAY"
  echo "No display found: started a virtual one (Xvfb) at DISPLAY=$DISPLAY; windows are drawn there, not on a screen." >&2
}

# A private Xvfb for the test suites that want a real display (QUENLO_TEST_DISPLAY); never the
# developer's own screen.
quenlo_start_test_display() {
  _quenlo_start_xvfb
  export QUENLO_TEST_DISPLAY="$XVFB_DISPLAY"
}

# A private headless Wayland compositor (weston) for the web-engine suite's second pass; exports
# QUENLO_TEST_WAYLAND, the socket's name in XDG_RUNTIME_DIR. Fails when it does not come up.
quenlo_start_test_wayland() {
  local socket="quenlo-wayland-$$" i
  weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --width=1920 --height=1080 >/dev/null 2>&1 &
  local pid=$!
  _quenlo_cleanup+=("kill $pid 2>/dev/null; wait $pid 2>/dev/null")
  for i in $(seq 1 50); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    sleep 0.1
  done
  [ -S "$XDG_RUNTIME_DIR/$socket" ] || { echo "weston did not start" >&2; return 1; }
  export QUENLO_TEST_WAYLAND="$socket"
}

# The web engine refuses to start its sandbox as root.
quenlo_web_engine_env() {
  if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
  fi
}

# A per-user runtime directory (single-instance lock and socket).
quenlo_runtime_dir() {
  if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
    # One of the script's own, removed at the end with everything in it.
    XDG_RUNTIME_DIR="$(mktemp -d /tmp/quenlo-runtime.XXXXXX)"
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
    _quenlo_cleanup+=("rm -rf '$XDG_RUNTIME_DIR'")
  fi
}

# A private D-Bus session bus; exports DBUS_SESSION_BUS_ADDRESS. It ends with the script.
quenlo_start_session_bus() {
  local bus pid
  { read -r bus; read -r pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
  _quenlo_cleanup+=("kill $pid 2>/dev/null")
  export DBUS_SESSION_BUS_ADDRESS="$bus"
}

# A private session bus with an unlocked gnome-keyring (the Secret Service) in a throwaway home.
# The daemon runs in the foreground of a background job, so exactly this process is ended at exit
# (never another run's keyring).
quenlo_start_keyring() {
  local home pid
  home="$(mktemp -d)"
  _quenlo_cleanup+=("rm -rf '$home'")
  mkdir -p -m 700 "$home/runtime"
  quenlo_start_session_bus
  printf 'quenlo-test-keyring' | HOME="$home" XDG_RUNTIME_DIR="$home/runtime" \
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  pid=$!
  _quenlo_cleanup+=("kill $pid 2>/dev/null; wait $pid 2>/dev/null")
  # Ready once it owns the Secret Service name on the bus.
  local i
  for i in $(seq 1 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && break
    sleep 0.1
  done
  export QUENLO_TEST_KEYRING=1
  echo "Started a private keyring (Secret Service) on $DBUS_SESSION_BUS_ADDRESS" >&2
}

# A throwaway TMPDIR for everything the tests leave in temporary folders (browser profiles of
# scraping windows, support directories), removed at exit. Others may traverse it (the PostgreSQL
# clusters of the tests live below it and are owned by the postgres user).
quenlo_private_tmp() {
  local dir
  dir="$(mktemp -d /tmp/quenlo-tests.XXXXXX)"
  chmod 711 "$dir"
  _quenlo_cleanup+=("rm -rf '$dir'")
  export TMPDIR="$dir"
}

# A throwaway PostgreSQL cluster with the log database on 127.0.0.1:PORT (a free port when none is
# given). Exports QUENLO_TEST_PG_DIR and QUENLO_TEST_PG_PORT; the cluster is removed at exit.
quenlo_start_postgres() {
  local port="${1:-}" dir
  if [ -z "$port" ]; then
    for port in $(seq 25432 25532); do
      (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
    done
  fi
  dir="$(mktemp -d /tmp/quenlo-pg.XXXXXX)"
  "$QUENLO_ROOT/scripts/pg_cluster.sh" init "$dir" "$port"
  _quenlo_cleanup+=("'$QUENLO_ROOT/scripts/pg_cluster.sh' remove '$dir'")
  export QUENLO_TEST_PG_DIR="$dir" QUENLO_TEST_PG_PORT="$port"
  echo "Started PostgreSQL on 127.0.0.1:$port (data in $dir)" >&2
}

# The language the app will speak, as the two letters of its translation file ("de"), or "en": the
# first entry of LANGUAGE, else the locale of messages (LC_ALL, LC_MESSAGES, LANG), as Qt takes it.
quenlo_app_language() {
  local wanted="${LANGUAGE:-${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}}" entry code
  for entry in ${wanted//:/ }; do
    code="${entry:0:2}"
    if [ -f "$QUENLO_ROOT/translations/quenlonetwork_$code.ts" ]; then
      echo "$code"
      return 0
    fi
    break
  done
  echo en
}

# The app's own text of SOURCE in CONTEXT (its translation file's) in the language it will speak,
# so that instructions name the buttons as they read; SOURCE itself in English or when untranslated.
quenlo_app_text() {
  local context="$1" source="$2" language text=""
  language="$(quenlo_app_language)"
  if [ "$language" != en ]; then
    text="$(awk -v C="$context" -v S="$source" '
      /<name>/ { c = $0; sub(/.*<name>/, "", c); sub(/<\/name>.*/, "", c) }
      /<source>/ { s = $0; sub(/.*<source>/, "", s); sub(/<\/source>.*/, "", s) }
      /<translation/ && c == C && s == S { t = $0; sub(/.*<translation[^>]*>/, "", t); sub(/<\/translation>.*/, "", t); print t; exit }
    ' "$QUENLO_ROOT/translations/quenlonetwork_$language.ts")"
  fi
  echo "${text:-$source}"
}

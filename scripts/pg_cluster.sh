#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the local run and the tests.
#   pg_cluster.sh init DIR PORT   create the cluster and the log database, start it
#   pg_cluster.sh start DIR       start it again after a stop
#   pg_cluster.sh stop DIR        stop it (fast shutdown: open connections are cut)
#   pg_cluster.sh remove DIR      stop it and delete DIR
# The log database: database quenlo_logs, role quenlo_log_writer (password login over TCP, may only
# insert), table logs. The local settings profile points at it.
set -euo pipefail
cmd="$1"; dir="$2"; port="${3:-}"
PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)

as_owner() {
  # From a directory the postgres user may enter (it cannot read a root-only working directory).
  if [ "$(id -u)" -eq 0 ]; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi
}

case "$cmd" in
  init)
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$dir"; fi
    chmod 700 "$dir"
    as_owner "$PGBIN/initdb" -D "$dir/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
    echo "$port" > "$dir/port"
    as_owner "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off" start >/dev/null
    as_owner "$PGBIN/psql" -h "$dir" -p "$port" -U postgres -d postgres -q -v ON_ERROR_STOP=1 <<'SQL'
CREATE ROLE quenlo_log_writer LOGIN PASSWORD 'localnet-only';
CREATE DATABASE quenlo_logs;
\c quenlo_logs
CREATE TABLE logs (
  id bigserial PRIMARY KEY,
  principal_id text NOT NULL,
  log_level text NOT NULL,
  message text NOT NULL,
  stacktrace text,
  created_at timestamptz NOT NULL DEFAULT now()
);
GRANT INSERT ON logs TO quenlo_log_writer;
GRANT USAGE ON SEQUENCE logs_id_seq TO quenlo_log_writer;
SQL
    ;;
  start)
    port=$(cat "$dir/port")
    as_owner "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off" start >/dev/null
    ;;
  stop)
    as_owner "$PGBIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
  remove)
    as_owner "$PGBIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 init|start|stop|remove DIR [PORT]" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# A throw-away PostgreSQL server for the server tests and the load benchmark: a fresh cluster in a
# temporary folder, listening only on a Unix socket there (no TCP port), stopped by fw_pg_stop.
#
#   source tests/server/postgres.sh
#   fw_pg_start            # exports FW_TEST_PG_URL
#   trap fw_pg_stop EXIT
#
# Run as root it runs the server as the "postgres" user (initdb refuses root). FW_PG_FSYNC=on keeps
# fsync on (the load benchmark); tests run with it off.

fw_pg_start() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "postgres.sh: no PostgreSQL server found (install the postgresql package)" >&2
    return 1
  fi
  FW_PG_DIR=$(mktemp -d /tmp/fw-pg.XXXXXX)
  local as=()
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres:postgres "$FW_PG_DIR"
    as=(runuser -u postgres --)
  fi
  # The port only names the socket file inside our own folder, so any number serves.
  local port=$(( 20000 + RANDOM % 20000 ))
  if ! "${as[@]}" "$bin/initdb" -D "$FW_PG_DIR/data" -A trust -U postgres -E UTF8 --no-sync >"$FW_PG_DIR/initdb.log" 2>&1; then
    cat "$FW_PG_DIR/initdb.log" >&2
    return 1
  fi
  local fsync=${FW_PG_FSYNC:-off}
  if ! "${as[@]}" "$bin/pg_ctl" -D "$FW_PG_DIR/data" -l "$FW_PG_DIR/server.log" -w -t 60 \
      -o "-k $FW_PG_DIR -p $port -c listen_addresses= -c fsync=$fsync -c max_connections=300 -c shared_buffers=256MB" \
      start >/dev/null; then
    cat "$FW_PG_DIR/server.log" >&2
    return 1
  fi
  FW_PG_BIN=$bin
  export FW_TEST_PG_URL="postgresql://postgres@/postgres?host=$FW_PG_DIR&port=$port"
  echo "postgres.sh: PostgreSQL at $FW_TEST_PG_URL"
}

fw_pg_stop() {
  [ -n "${FW_PG_DIR:-}" ] && [ -d "$FW_PG_DIR/data" ] || return 0
  local as=()
  [ "$(id -u)" -eq 0 ] && as=(runuser -u postgres --)
  "${as[@]}" "$FW_PG_BIN/pg_ctl" -D "$FW_PG_DIR/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$FW_PG_DIR"
  FW_PG_DIR=
}

#!/usr/bin/env bash
# Starting and stopping fernwick-server for the load scripts (sourced by run.sh and soak.sh).
# Expects SERVER (the program), WORK (a scratch folder), THREADS, and optionally SERVER_PIN (a
# taskset prefix). With more than one process they listen on one port with --reuse-port and the
# kernel spreads the connections among them.

SERVER_PIDS=()

# fw_servers_start DB [PROCESSES]: sets SERVER_PIDS and URL (the first process's port, shared).
fw_servers_start() {
  local db=$1 count=${2:-1} port=0 i
  local shared=()
  [ "$count" -gt 1 ] && shared=(--reuse-port)
  SERVER_PIDS=()
  URL=
  for i in $(seq 1 "$count"); do
    $SERVER_PIN "$SERVER" --port "$port" "${shared[@]}" --db "$db" --data-dir "$WORK/srv" --threads "$THREADS" \
      --db-connections 16 --rank-refresh 30 >"$WORK/server$i.out" 2>"$WORK/server$i.err" &
    SERVER_PIDS+=($!)
    local url=
    for _ in $(seq 1 600); do
      url=$(sed -n 's/.*listening on \(https:[^ ]*\).*/\1/p' "$WORK/server$i.out")
      [ -n "$url" ] && break
      kill -0 "${SERVER_PIDS[-1]}" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$url" ] || { cat "$WORK/server$i.err" >&2; return 1; }
    URL=${URL:-$url}
    port=${url##*:}
    port=${port%%/*}
  done
}

# Stops them; prints what each answered ("server 1: answered N requests on M connections").
fw_servers_stop() {
  local i pid
  for pid in "${SERVER_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for i in "${!SERVER_PIDS[@]}"; do
    # Polled rather than waited for, so that this works in a subshell (a pipeline) too.
    while kill -0 "${SERVER_PIDS[$i]}" 2>/dev/null; do sleep 0.1; done
    sed -n "s/.*stopped; \(answered .*\)/server $((i + 1)): \1/p" "$WORK/server$((i + 1)).out"
  done
  SERVER_PIDS=()
}

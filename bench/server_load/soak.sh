#!/usr/bin/env bash
# The server under steady, moderate load for a long while, its resident size sampled each minute:
# does its memory level off? (Not part of `make test`.)
#
#   bench/server_load/soak.sh                       # SQLite, 10,000 players, 30 minutes
#   MINUTES=5 bench/server_load/soak.sh
#   BACKEND=postgresql PROCESSES=2 bench/server_load/soak.sh
#
# It seeds the players, measures the server's capacity for the mix of requests (Init, Login,
# Ranking pages, around-me, LoadGiftBox) for CAPACITY_SECONDS, then drives it at FRACTION of that
# for MINUTES, printing VmRSS (/proc/PID/status) of each server process at the start and after
# every minute, and a verdict: levelled off when the last third of the run grew by less than
# LEVEL_PERCENT.
#
# Settings: BUILD, BACKEND (sqlite | postgresql), PLAYERS (10000), MINUTES (30), FRACTION (0.3),
# CAPACITY_SECONDS (10), CONNECTIONS (64), THREADS (64), PROCESSES (PostgreSQL: 1, 2 or 4),
# LEVEL_PERCENT (3), SERVER_CPUS and LOAD_CPUS (taskset lists; default unpinned).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build}
BACKEND=${BACKEND:-sqlite}
PLAYERS=${PLAYERS:-10000}
MINUTES=${MINUTES:-30}
FRACTION=${FRACTION:-0.3}
CAPACITY_SECONDS=${CAPACITY_SECONDS:-10}
CONNECTIONS=${CONNECTIONS:-64}
THREADS=${THREADS:-64}
PROCESSES=${PROCESSES:-1}
LEVEL_PERCENT=${LEVEL_PERCENT:-3}
SERVER_PIN=${SERVER_CPUS:+taskset -c $SERVER_CPUS}
LOAD_PIN=${LOAD_CPUS:+taskset -c $LOAD_CPUS}
[ "$MINUTES" -ge 3 ] || { echo "soak.sh: MINUTES is 3 at least (a third of the run is judged)" >&2; exit 2; }
[ "$BACKEND" = postgresql ] || PROCESSES=1

cmake --build "$BUILD" --target fernwick-server fernwick-server-load >/dev/null
SERVER=$BUILD/fernwick-server
LOAD=$BUILD/fernwick-server-load

WORK=$(mktemp -d /tmp/fw-soak.XXXXXX)
LOAD_PID=
source "$ROOT/tests/server/postgres.sh"
source "$ROOT/bench/server_load/servers.sh"
cleanup() {
  [ -n "$LOAD_PID" ] && kill -TERM "$LOAD_PID" 2>/dev/null || true
  fw_servers_stop >/dev/null
  fw_pg_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

if [ "$BACKEND" = sqlite ]; then
  db="sqlite:$WORK/soak.db"
else
  FW_PG_FSYNC=on fw_pg_start
  psql "$FW_TEST_PG_URL" -q -c "CREATE SCHEMA soak" >/dev/null
  db="$FW_TEST_PG_URL&options=-csearch_path%3Dsoak"
fi
echo "== $BACKEND, $PLAYERS players, $PROCESSES server process(es): seeding"
"$LOAD" seed --db "$db" --players "$PLAYERS"
fw_servers_start "$db" "$PROCESSES"
CA=$WORK/srv/tls/ca.pem

rss_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status"; }
# One line of the series: the minute and each process's VmRSS in MB.
sample() {
  local line="minute $1:" pid
  for pid in "${SERVER_PIDS[@]}"; do line+=" $(awk -v k="$(rss_kb "$pid")" 'BEGIN { printf "%.1f", k / 1024 }') MB"; done
  echo "$line" | tee -a "$WORK/series"
}

echo "== capacity: the mix as fast as it is answered for $CAPACITY_SECONDS s"
capacity=$($LOAD_PIN "$LOAD" run --url "$URL" --ca "$CA" --mode mix --players "$PLAYERS" --connections "$CONNECTIONS" \
  --seconds "$CAPACITY_SECONDS" --max-requests 100000000)
echo "$capacity"
rps=$(sed -n 's/.* rps=\([0-9]*\).*/\1/p' <<<"$capacity")
rate=$(awk -v r="$rps" -v f="$FRACTION" 'BEGIN { printf "%d", r * f }')
[ "$rate" -gt 0 ] || { echo "soak.sh: no capacity measured" >&2; exit 1; }

echo "== soak: $rate requests/s ($FRACTION of $rps) for $MINUTES minutes; VmRSS of the server"
$LOAD_PIN "$LOAD" run --url "$URL" --ca "$CA" --mode mix --players "$PLAYERS" --connections "$CONNECTIONS" \
  --seconds $((MINUTES * 60)) --max-requests 1000000000 --rate "$rate" >"$WORK/load.out" &
LOAD_PID=$!
start=$(date +%s)
sample 0
for m in $(seq 1 "$MINUTES"); do
  while [ $(( $(date +%s) - start )) -lt $((m * 60)) ]; do sleep 1; done
  sample "$m"
done
wait "$LOAD_PID" || true
LOAD_PID=
cat "$WORK/load.out"
fw_servers_stop

# The verdict, per process: growth over the last third of the run, and over the whole run.
awk -v minutes="$MINUTES" -v limit="$LEVEL_PERCENT" '
  { m = substr($2, 1, length($2) - 1); for (i = 3; i <= NF; i += 2) rss[m, (i - 1) / 2] = $i; n = int((NF - 2) / 2) }
  END {
    from = int(minutes * 2 / 3)
    verdict = "levelled off"
    for (p = 1; p <= n; p++) {
      last = rss[minutes, p] - rss[from, p]
      pct = 100 * last / rss[from, p]
      printf "process %d: %.1f MB at the start, %.1f MB at minute %d, %.1f MB at the end: %+.1f %% over the last third, %+.1f %% in all\n", \
        p, rss[0, p], rss[from, p], from, rss[minutes, p], pct, 100 * (rss[minutes, p] - rss[0, p]) / rss[0, p]
      if (pct >= limit) verdict = "still growing"
    }
    printf "verdict: %s (the last third grew %s %s %%)\n", verdict, verdict == "levelled off" ? "by less than" : "by at least", limit
  }' "$WORK/series"
# A soak whose requests were refused measured something else than the load it names.
errors=$(sed -n 's/.* errors=\([0-9]*\).*/\1/p' "$WORK/load.out")
if [ "${errors:-0}" -gt 0 ]; then
  echo "soak.sh: $errors requests failed during the soak" >&2
  exit 1
fi

#!/usr/bin/env bash
# The game server's load benchmark (not part of `make test`): requests per second and p99 latency of
# Init, Login, a Ranking page (and the rows around a player) and LoadGiftBox, at 10,000 and 1,000,000
# players, on SQLite and on PostgreSQL, beside nginx serving static bodies of the same sizes over
# HTTPS with the same certificate and the same load. Everything runs on 127.0.0.1; every run is
# bounded in time. It ends with a table: for every request kind and run, requests per second, p99
# and the ratio to nginx serving that kind's body in the same invocation.
#
#   bench/server_load/run.sh                 # everything (about 15 minutes, most of it seeding)
#   SIZES=10000 BACKENDS=sqlite bench/server_load/run.sh
#   SIZES=10000 BACKENDS=postgresql PROCESSES=4 bench/server_load/run.sh
#
# Settings: BUILD (a Release build folder, default build), SIZES, BACKENDS, RUN_SECONDS (per run,
# default 10), CONNECTIONS (the load generator's keep-alive connections, default 64), LOAD_THREADS
# (the load generator's event-loop threads, which share the connections, default 2; give LOAD_CPUS
# at least as many cores), THREADS (the server's request workers, 64; 0 runs them on its io
# threads), MODES, SERVER_CPUS and LOAD_CPUS (taskset lists that pin the servers, nginx included,
# and the load generator apart; default unpinned), PROCESSES (1, 2 or 4 server processes on one
# port with --reuse-port, sharing the PostgreSQL database; SQLite always runs one).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build}
SIZES=${SIZES:-"10000 1000000"}
BACKENDS=${BACKENDS:-"sqlite postgresql"}
RUN_SECONDS=${RUN_SECONDS:-10}
CONNECTIONS=${CONNECTIONS:-64}
LOAD_THREADS=${LOAD_THREADS:-2}
THREADS=${THREADS:-64}
MODES=${MODES:-"init login ranking ranking-me giftbox"}
PROCESSES=${PROCESSES:-1}
SERVER_PIN=${SERVER_CPUS:+taskset -c $SERVER_CPUS}
LOAD_PIN=${LOAD_CPUS:+taskset -c $LOAD_CPUS}

if ! command -v nginx >/dev/null || ! [ -x /usr/lib/postgresql/*/bin/initdb ]; then
  echo "run.sh: installing nginx and postgresql"
  apt-get install -y -qq --no-install-recommends nginx postgresql >/dev/null
fi
cmake --build "$BUILD" --target fernwick-server fernwick-server-load >/dev/null
SERVER=$BUILD/fernwick-server
LOAD=$BUILD/fernwick-server-load

WORK=$(mktemp -d /tmp/fw-load.XXXXXX)
chmod 755 "$WORK"
RESULTS=$WORK/results.txt
NGINX_PID=
source "$ROOT/tests/server/postgres.sh"
source "$ROOT/bench/server_load/servers.sh"
cleanup() {
  fw_servers_stop >/dev/null
  [ -n "$NGINX_PID" ] && kill -TERM "$NGINX_PID" 2>/dev/null || true
  fw_pg_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

case " $BACKENDS " in *" postgresql "*) FW_PG_FSYNC=on fw_pg_start ;; esac

CA=$WORK/srv/tls/ca.pem
for backend in $BACKENDS; do
  for n in $SIZES; do
    if [ "$backend" = sqlite ]; then
      db="sqlite:$WORK/load-$n.db"
    else
      schema="load_$n"
      psql "$FW_TEST_PG_URL" -q -c "DROP SCHEMA IF EXISTS $schema CASCADE; CREATE SCHEMA $schema" >/dev/null
      db="$FW_TEST_PG_URL&options=-csearch_path%3D$schema"
    fi
    echo "== $backend, $n players: seeding"
    "$LOAD" seed --db "$db" --players "$n" | tee -a "$RESULTS.log"
    if [ "$backend" = postgresql ]; then
      psql "$FW_TEST_PG_URL" -q -c "VACUUM ANALYZE $schema.players" -c "VACUUM ANALYZE $schema.gift_boxes" >/dev/null
    fi
    "$LOAD" rank-cost --db "$db" --samples 200 | sed "s/^/$backend /" | tee -a "$RESULTS"
    processes=1
    [ "$backend" = postgresql ] && processes=$PROCESSES
    echo "== $backend, $n players: $processes server process(es)"
    fw_servers_start "$db" "$processes" || exit 1
    if [ ! -f "$WORK/sizes" ]; then "$LOAD" sizes --url "$URL" --ca "$CA" --players "$n" >"$WORK/sizes"; fi
    for mode in $MODES; do
      $LOAD_PIN "$LOAD" run --url "$URL" --ca "$CA" --mode "$mode" --players "$n" --connections "$CONNECTIONS" \
        --threads "$LOAD_THREADS" --seconds "$RUN_SECONDS" --max-requests 5000000 | sed "s/^/$backend processes=$processes /" | tee -a "$RESULTS"
    done
    fw_servers_stop >"$WORK/answered"
    sed "s/^/$backend $n players, /" "$WORK/answered" | tee -a "$RESULTS"
  done
done

# nginx, with the server's certificate, serving a body of each reply's size ("init=8 login=109 ...").
mkdir -p "$WORK/www"
for pair in $(cat "$WORK/sizes"); do
  head -c "${pair#*=}" /dev/urandom >"$WORK/www/${pair%%=*}.bin"
done
chmod -R a+rX "$WORK/www" "$WORK/srv"
NGINX_PORT=
for _ in $(seq 1 50); do
  p=$(( 30000 + RANDOM % 30000 ))
  if ! ss -ltn "sport = :$p" | grep -q LISTEN; then NGINX_PORT=$p; break; fi
done
cat >"$WORK/nginx.conf" <<CONF
worker_processes auto;
pid $WORK/nginx.pid;
error_log $WORK/nginx-error.log;
daemon off;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_requests 10000000;
  keepalive_timeout 30s;
  client_body_temp_path $WORK/ngx-body;
  proxy_temp_path $WORK/ngx-proxy;
  fastcgi_temp_path $WORK/ngx-fastcgi;
  uwsgi_temp_path $WORK/ngx-uwsgi;
  scgi_temp_path $WORK/ngx-scgi;
  server {
    listen 127.0.0.1:$NGINX_PORT ssl;
    ssl_certificate $WORK/srv/tls/server.pem;
    ssl_certificate_key $WORK/srv/tls/server-key.pem;
    root $WORK/www;
    default_type application/octet-stream;
  }
}
CONF
$SERVER_PIN nginx -c "$WORK/nginx.conf" &
NGINX_PID=$!
sleep 1
for kind in $MODES; do
  [ -f "$WORK/www/$kind.bin" ] || continue
  $LOAD_PIN "$LOAD" run --url "https://127.0.0.1:$NGINX_PORT/$kind.bin" --ca "$CA" --mode static --connections "$CONNECTIONS" \
    --threads "$LOAD_THREADS" --seconds "$RUN_SECONDS" --max-requests 5000000 | sed "s/^/nginx-$kind /" | tee -a "$RESULTS"
done
kill -TERM "$NGINX_PID"; NGINX_PID=

echo
echo "== results (reply sizes: $(cat "$WORK/sizes"))"
cat "$RESULTS"
echo
# Every run of the server beside nginx serving that kind's body: requests/s, p99, and the ratio.
echo "== requests/s and p99 per kind, beside nginx with a body of the same size ($CONNECTIONS connections, $LOAD_THREADS load threads)"
awk '
  function field(k,   i) { for (i = 1; i <= NF; i++) if (index($i, k "=") == 1) return substr($i, length(k) + 2); return "" }
  $1 ~ /^nginx-/ { kind = substr($1, 7); nrps[kind] = field("rps"); np99[kind] = field("p99_ms"); next }
  field("mode") != "" && field("rps") != "" { n++; who[n] = $1 " " field("players") " players " $2; mode[n] = field("mode"); rps[n] = field("rps"); p99[n] = field("p99_ms") }
  END {
    printf "%-12s %-42s %10s %9s %12s %9s %7s\n", "kind", "run", "req/s", "p99 ms", "nginx req/s", "p99 ms", "ratio"
    for (i = 1; i <= n; i++) {
      k = mode[i]
      ratio = (k in nrps && nrps[k] > 0) ? sprintf("%.3f", rps[i] / nrps[k]) : "-"
      printf "%-12s %-42s %10s %9s %12s %9s %7s\n", k, who[i], rps[i], p99[i], (k in nrps) ? nrps[k] : "-", (k in np99) ? np99[k] : "-", ratio
    }
  }' "$RESULTS"

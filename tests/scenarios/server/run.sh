#!/usr/bin/env bash
# Runs a driver script against the embedded server after preparing the server's database with the
# admin commands the script names on lines "# admin: ARGS" (run as `fernwick-server admin ARGS`).
#   run.sh FERNWICK_SERVER FERNWICK SCRIPT
set -euo pipefail
server=$1 game=$2 script=$3
dir=$(mktemp -d /tmp/fw-scenario.XXXXXX)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/server"
while IFS= read -r line; do
  args=${line#"# admin: "}
  # shellcheck disable=SC2086  # the arguments are the script's own words
  "$server" --data-dir "$dir/server" --db "sqlite:$dir/server/server.db" admin $args >/dev/null
done < <(grep '^# admin: ' "$script")
exec "$game" --headless --data-dir "$dir" --script "$script"

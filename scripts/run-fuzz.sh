#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds, each on a copy of its seed corpus (the
# seeds in fuzz/corpus stay as they are), so that the targets keep building and running; the long
# runs happen outside CI. Prints every failing target's last output lines, then one line with the
# counts, the inputs run and the time; each target's whole output goes to <build>/logs/fuzz/.
# The status is non-zero when a target crashes, breaks a property or does not start.
#
# usage: run-fuzz.sh [BUILD_FUZZ] [SECONDS_EACH]   (default build-fuzz, 2 s; JOBS targets at once)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-fuzz}
EACH=${2:-${FUZZ_SECONDS:-2}}
JOBS=${JOBS:-$(nproc)}
list="$BUILD/fuzz/targets.txt"
logs="$BUILD/logs/fuzz"
title="fuzz targets (libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer, ${EACH} s each)"
if [ ! -s "$list" ]; then
  echo "== $title: no targets listed in $list"
  exit 1
fi
rm -rf "$logs"
mkdir -p "$logs"
start=$(date +%s.%N)

# run_one NAME SEEDS: one target; its output in NAME.log, its exit status in NAME.status.
run_one() {
  local name=$1 seeds=$2 work status=0
  work=$(mktemp -d)
  cp -r "$seeds/." "$work/" 2>/dev/null || true
  "$BUILD/fuzz/$name" -max_total_time="$EACH" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$logs/$name-" "$work" >"$logs/$name.log" 2>&1 || status=$?
  rm -rf "$work"
  echo "$status" >"$logs/$name.status"
}
export -f run_one
export BUILD EACH logs
xargs -P "$JOBS" -L 1 bash -c 'run_one "$0" "$1"' <"$list"

passed=0 failed=0 inputs=0
while read -r name _; do
  status=$(cat "$logs/$name.status" 2>/dev/null || echo 127)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log" | tail -1)
  inputs=$((inputs + ${runs:-0}))
  if [ "$status" = 0 ] && [ -n "$runs" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "---- FAILED: $name (status $status)"
    tail -n 40 "$logs/$name.log"
  fi
done <"$list"
seconds=$(python3 -c "import time; print(round(time.time() - $start))")
echo "== $title: $passed passed, $failed failed, $inputs inputs in $seconds s; full logs in $logs/"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# Runs every test through CTest: the Release build (unit and scenario tests, the asset check), then
# the sanitizer build (unit tests); then, given a fuzz build, every fuzz target for a few seconds
# (scripts/run-fuzz.sh). Starts the throw-away PostgreSQL server the server tests use.
# The terminal gets one line per run, and every failing test's full output; CTest's whole log goes
# to <build>/logs/ctest.log. The status is non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
BUILD_ASAN=${2:-build-asan}
BUILD_FUZZ=${3:-}
JOBS=${JOBS:-$(nproc)}

source tests/server/postgres.sh
if fw_pg_start >/dev/null; then
  trap fw_pg_stop EXIT
else
  echo "run-tests: no PostgreSQL server could be started; its tests are skipped (and fail under CI)" >&2
fi

# run_ctest TITLE BUILD_DIR [ctest options]: one run, its log and results under BUILD_DIR/logs.
run_ctest() {
  local title=$1 dir=$2
  shift 2
  mkdir -p "$dir/logs"
  local log="$dir/logs/ctest.log" junit start status=0
  junit="$(cd "$dir" && pwd)/logs/ctest.xml"
  rm -f "$junit"
  start=$(date +%s.%N)
  (cd "$dir" && ctest --output-on-failure --output-junit "$junit" -j "$JOBS" "$@") >"$log" 2>&1 || status=$?
  python3 scripts/test-summary.py "$title" "$junit" "$log" "$start"
  return $status
}

status=0
run_ctest "tests (Release)" "$BUILD" || status=$?
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
run_ctest "tests (AddressSanitizer + UndefinedBehaviorSanitizer, unit)" "$BUILD_ASAN" -L unit || status=$?
if [ -n "$BUILD_FUZZ" ]; then
  JOBS=$JOBS bash scripts/run-fuzz.sh "$BUILD_FUZZ" || status=$?
fi
exit $status

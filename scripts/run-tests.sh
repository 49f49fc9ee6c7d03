#!/usr/bin/env bash
# Runs every test through CTest: the Release build (unit and scenario tests, the asset check), then
# the sanitizer build (unit tests). Starts the throw-away PostgreSQL server the server tests use.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
BUILD_ASAN=${2:-build-asan}
JOBS=${JOBS:-$(nproc)}

source tests/server/postgres.sh
if fw_pg_start; then
  trap fw_pg_stop EXIT
else
  echo "run-tests: no PostgreSQL server could be started; its tests are skipped (and fail under CI)" >&2
fi

echo "== tests (Release)"
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS")
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
(cd "$BUILD_ASAN" && ctest --output-on-failure -j "$JOBS" -L unit)

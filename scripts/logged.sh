#!/usr/bin/env bash
# logged.sh LOG COMMAND...: runs COMMAND with all its output going to the file LOG. When it fails,
# the log is printed (without ninja's progress lines) and COMMAND's status is returned.
set -uo pipefail
log=$1
shift
mkdir -p "$(dirname "$log")"
"$@" >"$log" 2>&1 && exit 0
status=$?
grep -v -E '^\[[0-9]+/[0-9]+\] ' "$log" >&2
echo "(failed with status $status; the full log is $log)" >&2
exit $status

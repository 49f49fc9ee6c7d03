#!/usr/bin/env bash
# driver-docs.sh FERNWICK DOC [--write]: compares the command tables in DOC (docs/driver.md),
# between its "begin: driver tables" and "end: driver tables" lines, with what
# `FERNWICK --headless --help --markdown` prints. Exit 0 when they agree; otherwise the difference
# is printed and the status is 1. With --write the tables in DOC are replaced by the printed ones.
set -euo pipefail
fernwick=$1 doc=$2 mode=${3:-check}
begin='<!-- begin: driver tables'
end='<!-- end: driver tables -->'
if ! grep -q "^$begin" "$doc" || ! grep -qxF "$end" "$doc"; then
  echo "$doc: no \"$begin ...\" and \"$end\" lines" >&2
  exit 2
fi
printed=$(mktemp) documented=$(mktemp)
trap 'rm -f "$printed" "$documented"' EXIT
"$fernwick" --headless --help --markdown >"$printed"
awk -v b="$begin" -v e="$end" 'index($0, b) == 1 { inside = 1; next } $0 == e { inside = 0 } inside' "$doc" \
  | sed '1{/^$/d}' | sed '${/^$/d}' >"$documented"
if [ "$mode" = --write ]; then
  awk -v b="$begin" -v e="$end" -v table="$printed" '
    index($0, b) == 1 { print; print ""; while ((getline line < table) > 0) print line; print ""; skip = 1; next }
    $0 == e { skip = 0 }
    !skip' "$doc" >"$doc.new"
  mv "$doc.new" "$doc"
  exit 0
fi
if ! diff -u --label "$doc (documented)" --label "fernwick --headless --help --markdown" "$documented" "$printed"; then
  echo "$doc does not show the driver's commands as this build has them; update it with" >&2
  echo "  bash scripts/driver-docs.sh $fernwick $doc --write" >&2
  exit 1
fi

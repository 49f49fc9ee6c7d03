#!/usr/bin/env python3
"""Prints what a CTest run needs a person to read: every failing test with its full output, then
one line with the counts and the time. Reads the JUnit file that `ctest --output-junit` writes.

usage: test-summary.py TITLE JUNIT_FILE LOG_FILE START_TIME (seconds since the epoch)
"""
import sys
import time
import xml.etree.ElementTree as ET

SKIPPED = {"SKIP_REGULAR_EXPRESSION_MATCHED", "Disabled"}


def main():
    title, junit, log, start = sys.argv[1:5]
    seconds = time.time() - float(start)
    try:
        cases = ET.parse(junit).getroot().iter("testcase")
    except (OSError, ET.ParseError) as e:
        print(f"== {title}: no test results ({e}); the full log follows ({log})")
        with open(log, errors="replace") as f:
            sys.stdout.write(f.read())
        return
    passed, failed, skipped = 0, [], 0
    for case in cases:
        status = case.get("status")
        skip = case.find("skipped")
        if status == "run":
            passed += 1
        elif status == "notrun" and skip is not None and skip.get("message") in SKIPPED:
            skipped += 1
        else:  # failed, timed out, crashed, or could not be started
            failed.append(case)
    for case in failed:
        out = case.findtext("system-out") or ""
        print(f"---- FAILED: {case.get('name')} ({float(case.get('time') or 0):.2f} s)")
        sys.stdout.write(out if out.endswith("\n") or not out else out + "\n")
    parts = [f"{passed} passed", f"{len(failed)} failed"]
    if skipped:
        parts.append(f"{skipped} skipped")
    print(f"== {title}: {', '.join(parts)} in {seconds:.0f} s; full log in {log}")


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# tools/ctest-summary.sh LOG: from the whole output of a ctest run (--output-on-failure),
# the tests that failed and those that ran out of time, a line each kind, as
#   failed: NAME NAME
#   timed out: NAME
# Nothing for a run where every test passed.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: tools/ctest-summary.sh CTEST_LOG" >&2; exit 2; }
awk '
  # A result: "12/80 Test #7: name ....   Passed 0.1 sec".
  /^ *([0-9]+\/[0-9]+ +)?Test +#[0-9]+: / {
    line = $0
    sub(/^ *([0-9]+\/[0-9]+ +)?Test +#[0-9]+: +/, "", line)
    name = line
    sub(/ .*/, "", name)
    if (line ~ /\*\*\*Timeout/) timedout = timedout " " name
    else if (line ~ /\*\*\*/ && line !~ /\*\*\*Skipped/) failed = failed " " name
  }
  END {
    if (failed != "") print "failed:" failed
    if (timedout != "") print "timed out:" timedout
  }
' "$1"

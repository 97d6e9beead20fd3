#!/usr/bin/env bash
# tools/under-load.sh passes on its command's exit status. SIGTERM, SIGINT or SIGHUP to the
# script stops the command and the busy loops at once, and the script exits with the
# signal's status. Argument: the script.
set -euo pipefail
under_load=$1
tmp=$(mktemp -d)
# A script or command left running by a failed check is ended with the test.
trap 'kill $(cat "$tmp/running" 2>/dev/null) 2>/dev/null || true; rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $1" >&2; exit 1; }

status=0
"$under_load" --even 1 sh -c 'exit 7' 2>/dev/null || status=$?
[ "$status" = 7 ] || fail "the command's exit status is passed on: $status"

# Each script in a process group of its own (its loops with it), where SIGINT is not ignored
# as it is for a background command without job control.
set -m
for row in TERM:143 INT:130 HUP:129; do
  signal=${row%:*} expected=${row#*:}
  rm -f "$tmp/command"
  "$under_load" --even 1 sh -c 'echo $$ > "$0"; exec sleep 60' "$tmp/command" 2>/dev/null &
  pid=$!
  echo "$pid" >> "$tmp/running"
  for _ in $(seq 600); do [ ! -s "$tmp/command" ] || break; sleep 0.1; done
  read -r command < "$tmp/command" || fail "the command starts"
  echo "$command" >> "$tmp/running"
  kill -"$signal" "$pid"
  # At once: well before the command would have ended, even on a loaded machine.
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  ! kill -0 "$pid" 2>/dev/null || fail "SIG$signal ends the script at once"
  status=0
  wait "$pid" || status=$?
  [ "$status" = "$expected" ] || fail "SIG$signal: exit status $status, not $expected"
  ! kill -0 "$command" 2>/dev/null || fail "SIG$signal stops the command"
  [ -z "$(pgrep -g "$pid")" ] || fail "SIG$signal stops the loops: $(pgrep -g "$pid" -a)"
done
echo "under-load: all good"

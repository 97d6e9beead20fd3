#!/usr/bin/env bash
# usage: tools/under-load.sh [--even] LOOPS_PER_CORE COMMAND [ARGS...]
# Runs COMMAND at the lowest priority (nice 19) beside LOOPS_PER_CORE busy loops on every
# core, as on a machine busy with other work, and passes on COMMAND's exit status. The loops
# run at the caller's own priority (normally nice 0), above COMMAND: every thread of COMMAND
# then waits for a processor, often and for long, and a whole suite takes hours. With
# --even the loops run at nice 19 too, so COMMAND gets its even share of each core: a busy
# machine on which a suite still ends. The loops stop when COMMAND ends, however this
# script ends (an error, Ctrl+C); after a kill -9 of this script, within a moment.
# SIGHUP, SIGINT (Ctrl+C), SIGQUIT or SIGTERM to this script goes on at once to COMMAND and
# whatever it started, which run in a process group of their own (a background job: a
# COMMAND that reads the terminal stops); the script waits for COMMAND, stops the loops and
# exits with the signal's status (129, 130, 131, 143).
# Examples: tools/under-load.sh 3 build/tests/host/host_threads_test
#           tools/under-load.sh --even 2 ./test.sh --quick
set -u
loops_nice=0
if [ "${1:-}" = --even ]; then
  loops_nice=19
  shift
fi
if [ $# -lt 2 ] || ! [[ $1 =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ]; then
  echo "usage: tools/under-load.sh [--even] LOOPS_PER_CORE COMMAND [ARGS...]" >&2
  exit 2
fi
per_core=$1
shift
loops=()
stop_loops() {
  [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2>/dev/null
  wait "${loops[@]}" 2>/dev/null
  loops=()
}
command=""
pending=""
pass_on() {  # SIGNAL STATUS
  # A signal before COMMAND has its process is passed on as soon as it has one.
  if [ -z "$command" ]; then
    pending="$1 $2"
    return
  fi
  kill -"$1" -- -"$command" 2>/dev/null
  wait "$command"
  exit "$2"
}
trap stop_loops EXIT
trap 'pass_on HUP 129' HUP
trap 'pass_on INT 130' INT
trap 'pass_on QUIT 131' QUIT
trap 'pass_on TERM 143' TERM
cores=$(nproc)
for ((i = 0; i < cores * per_core; i++)); do
  # Each loop looks now and then whether this script still lives.
  ( trap - HUP INT QUIT TERM; renice -n "$loops_nice" -p "$BASHPID" >/dev/null
    while kill -0 $$ 2>/dev/null; do for ((j = 0; j < 200000; j++)); do :; done; done ) &
  loops+=($!)
done
echo "under-load: $((cores * per_core)) busy loops (nice $loops_nice) on $cores cores; running at nice 19: $*" >&2
set -m
nice -n 19 "$@" &
command=$!
set +m
[ -z "$pending" ] || pass_on $pending
wait "$command"

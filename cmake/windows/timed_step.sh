#!/bin/sh
# One step of making a library from its Debian source, for the Windows build:
#   timed_step.sh <what> <log file> <command> [arguments...]
# The command's output goes to the log, shown when it fails; its wall time is printed, so that
# a build's log says what the libraries cost beside the program's own build.
set -u
what=$1
log=$2
shift 2
started=$(date +%s)
if "$@" >"$log" 2>&1; then
  echo "$what: $(($(date +%s) - started)) s"
else
  status=$?
  tail -n 60 "$log"
  echo "$what failed ($status) after $(($(date +%s) - started)) s: $log"
  exit "$status"
fi

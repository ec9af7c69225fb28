#!/bin/bash
# Runs a command with an X server of its own: Wine draws its windows, and keeps its clipboard,
# through X, so a test over real controls needs one even when nothing is looked at.
#   with_xvfb.sh <command> [arguments...]
set -euo pipefail
out=$(mktemp -d)
cleanup() {
  local status=$?
  stop_xvfb
  rm -rf "$out"
  exit "$status"
}
. "$(dirname "$0")/../e2e/x_session.sh"
trap cleanup EXIT
start_xvfb
"$@"

#!/bin/bash
# What a contest PC tells of its input method, asked of a real fcitx5 over a session bus: its
# clipboard history and quick phrase on as fcitx5 comes, both off once its settings say so,
# and nothing said where no input method runs.
#   typing_aids_e2e.sh <typing_aids_probe> <folder for logs>
set -euo pipefail

probe=$1
out=$2
mkdir -p "$out"
work=$(mktemp -d)
cleanup() {
  local status=$?
  stop_fcitx5
  stop_xvfb
  rm -rf "$work" 2>/dev/null || true
  exit "$status"
}
. "$(dirname "$0")/x_session.sh"
. "$(dirname "$0")/fcitx5_session.sh"
trap cleanup EXIT
start_xvfb

# The addons the probe names, as a set: fcitx5 lists them in the order its modules happen to
# load, which another installed module changes.
addon_set() {
  tr ',' '\n' <<<"$1" | sed '/^$/d' | LC_ALL=C sort | paste -sd,
}

# fcitx5 answers its controller only once its start is done (its addons loaded): on a busy
# machine that is seconds after it first answers fcitx5-remote, longer than the program's wait
# for an answer.
fcitx5_answers() {
  for _ in $(seq 150); do
    gdbus call --session --timeout 2 --dest org.fcitx.Fcitx5 --object-path /controller \
      --method org.fcitx.Fcitx.Controller1.GetAddons >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "fcitx5 never answered its controller"
  exit 1
}

expect() {
  local found
  [ -z "${fcitx:-}" ] || fcitx5_answers
  found=$("$probe" 2>>"$out/probe.log")
  [ "$(addon_set "$found")" = "$(addon_set "$2")" ] ||
    { echo "$1: the program found '$found', not '$2'"; exit 1; }
}

start_fcitx5
expect "fcitx5 as it comes" "剪贴板,快速输入"
stop_fcitx5

# The contest set-up of docs/contest.md: both addons off in fcitx5's own settings.
mkdir -p "$work/config/fcitx5"
printf '[Behavior/DisabledAddons]\n0=clipboard\n1=quickphrase\n' >"$work/config/fcitx5/config"
start_fcitx5
expect "fcitx5 set up for a contest" ""
stop_fcitx5

start_fcitx5 >/dev/null
stop_fcitx5
expect "no input method" ""
echo "typing-aids test passed"

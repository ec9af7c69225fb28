#!/bin/bash
# Chinese through a real input method: fcitx5 with pinyin on a real X server, the program
# driven with real keys. What the input method commits is scored and stored; its open
# (pre-edit) text is not, and an open pre-edit at the finish is dropped before the record.
#   input_method_e2e.sh <program folder> <folder for screenshots>
set -euo pipefail

out=$2
mkdir -p "$out"
work=$(mktemp -d)
cp -r "$1" "$work/program"
rm -f "$work/program/Note.ini"

cleanup() {
  local status=$?
  [ -n "${app:-}" ] && kill -9 "$app" 2>/dev/null || true
  stop_fcitx5
  stop_xvfb
  rm -rf "$work" 2>/dev/null || true
  exit "$status"
}
. "$(dirname "$0")/x_session.sh"
. "$(dirname "$0")/fcitx5_session.sh"
trap cleanup EXIT

use_clock_ahead "$work/program"
start_xvfb

start_fcitx5

LC_ALL=C.UTF-8 QT_IM_MODULE=fcitx QT_QPA_PLATFORM=xcb "$work/program/quarvel-typing" \
  >"$out/program.log" 2>&1 &
app=$!
find_main_window

start_test 'A01' 1
pinyin_on || { cat "$out/fcitx5.log"; exit 1; }
xdotool type --delay 100 'nihao'
xdotool key space                                      # commits 你好: 4 bytes
sleep 0.5
xdotool type --delay 100 'ce'                          # left open until the finish
sleep 0.5
import -window root "$out/input-method.png"

await_typed "$work/program" 4
end_test_now "$work/program"
await_finish input-method

# 你好 against 练习: four bytes typed, all wrong; the open "ce" is no part of the record.
expect_results "$work/program/Note.ini" $'[成绩记录]\r\nA01=-16;0;4;1\r\n'
echo "input-method test passed; screenshots in $out"

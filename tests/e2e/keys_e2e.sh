#!/bin/bash
# Keys at their source, on a nested X server whose keyboard is a device from the program's view:
# a test typed on that keyboard is clean on the board; the same text pressed through the nested
# server's XTEST device, and sent to the window as key events by xdotool type --window, is
# scored and flagged without a Contest.ini, and refused with one.
#   keys_e2e.sh <program folder> <folder for logs and screenshots>
set -euo pipefail

out=$2
mkdir -p "$out"
: >"$out/program.log"

cleanup() {
  local status=$?
  if [ -n "${app:-}" ]; then kill -9 "$app" 2>/dev/null; wait "$app" 2>/dev/null; fi || true
  stop_xephyr
  stop_xvfb
  rm -rf "${work:-}"
  exit "$status"
}
here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/nested_session.sh"
trap cleanup EXIT

copy_program "$(readlink -f "$1")"
use_clock_ahead "$program"
home=$program
hall=$work/hall
contest_pc "$hall"
board=$home/quarvel-board

start_xvfb 1280x800x24
start_xephyr 900x700

start_program() {
  LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$1/quarvel-typing" >>"$out/program.log" 2>&1 &
  app=$!
  find_main_window
}
stop_program() {
  kill -TERM "$app"
  wait "$app" 2>/dev/null || true
  app=""
}

by_keyboard='da zi ce shi '
by_xtest='lian xi '
by_program='kao sheng '

# typed_mixed: the three routes into the typing box, one after the other. xdotool sends key
# events to a window (send_event) only where the window has not the focus; it presses XTEST's
# keys for the window that has.
typed_mixed() {
  click 300 300
  keyboard_type "$by_keyboard"
  xdotool type --delay 120 "$by_xtest"
  xdotool windowfocus --sync "$(xwininfo -root | awk '/Window id/ {print $4}')"
  xdotool type --window "$window" --delay 120 "$by_program"
  xdotool windowfocus --sync "$window"
  keyboard_type 'x'
}

start_program "$home"
start_test KB01 1
click 300 300
keyboard_type "$by_keyboard$by_keyboard"
await_typed "$home" $((2 * ${#by_keyboard}))
end_test_now "$home"
await_finish keyboard
start_test XT02 1
typed_mixed
await_typed "$home" $((${#by_keyboard} + ${#by_xtest} + 1))
end_test_now "$home"
await_finish mixed
stop_program

start_program "$hall"
# The hall's server cannot be reached: the window says so once, and is answered.
answer_box "the hall's unreachable server" hall-started
start_test HA03 1
typed_mixed
await_typed "$hall" $((${#by_keyboard} + 1))
end_test_now "$hall"
await_finish hall
stop_program

history_of() { sqlite3 "$1/History.db" "SELECT typed_bytes FROM tests WHERE name = '$2'"; }
[ "$(history_of "$home" KB01)" = $((2 * ${#by_keyboard})) ] ||
  fail "the keyboard's keys not all typed: $(history_of "$home" KB01)"
[ "$(history_of "$home" XT02)" = $((${#by_keyboard} + ${#by_xtest} + 1)) ] ||
  fail "without a Contest.ini, XTEST's keys not scored or a program's key events taken: $(history_of "$home" XT02)"
[ "$(history_of "$hall" HA03)" = $((${#by_keyboard} + 1)) ] ||
  fail "in a contest hall, keys no keyboard pressed not refused: $(history_of "$hall" HA03)"

for folder in "$home" "$hall"; do
  "$board" --export "$out/keys-$(basename "$folder").csv" "$folder" 2>"$out/export.log" ||
    { cat "$out/export.log"; exit 1; }
  cat "$out/keys-$(basename "$folder").csv"
done
line_of() { grep "$1" "$out"/keys-*.csv || true; }
unpaid=$((${#by_xtest} + ${#by_program}))
[[ $(line_of KB01) == *已核对* && $(line_of KB01) != *非键盘输入* && $(line_of KB01) != *按键来源* ]] ||
  fail "a test typed on the keyboard not clean: $(line_of KB01)"
[[ $(line_of XT02) == *"非键盘输入 $unpaid 处"* && $(line_of XT02) == *已核对* ]] ||
  fail "XTEST's and a program's keys not flagged: $(line_of XT02)"
[[ $(line_of HA03) == *"非键盘输入 $unpaid 处"* && $(line_of HA03) == *已核对* ]] ||
  fail "the keys a contest hall refused not flagged: $(line_of HA03)"
report_failures
echo "keys end-to-end test passed; screenshots in $out"

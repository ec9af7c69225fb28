#!/bin/bash
# The Windows program's history under Wine, in a folder named in Chinese with spaces: a test
# killed mid-way with the Wine server is offered at the next start and resumed with its text;
# keys that another program injects through SendInput are typed and scored; the History.db it
# leaves is read by the Linux board as it is, the test 已核对 and the injected keys flagged. A
# logout during a test ends the program at once, the test kept to be offered.
#   windows_history_e2e.sh <Windows program folder> <injected_keys.exe> <Linux program folder>
#                          <folder for screenshots> <Wine prefix folder, made here when it is not yet>
set -euo pipefail

out=$4
mkdir -p "$out"
: >"$out/program.log"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/x_session.sh"
. "$here/wine_session.sh"

app=""
cleanup() {
  local status=$?
  [ -n "$app" ] && kill -9 "$app" 2>/dev/null || true
  [ -n "${WINEPREFIX:-}" ] && "$wineserver" -k 2>/dev/null || true
  stop_xvfb
  [ -n "${work:-}" ] && rm -rf "$work" 2>/dev/null || true
  exit "$status"
}
trap cleanup EXIT

use_wine_prefix "$5"
work=$(mktemp -d)
folder="$work/机房 一号 PC"
cp -r "$1" "$folder"
rm -f "$folder/Note.ini" "$folder"/History.db*
cp "$2" "$folder/"
board=$3/quarvel-board
box_watch=$(dirname "$2")/box_watch.exe # beside it
scratch=$work/scratch
mkdir -p "$scratch"

stop() { echo "FAILED: $1"; import -window root "$out/history-failed.png" 2>/dev/null || true; exit 1; }
start_program() {
  "$wine" "$folder/quarvel-typing.exe" >>"$out/program.log" 2>&1 &
  app=$!
  watch_boxes "$box_watch"
}
# The history as the next start would find it, read from a copy so that the check changes nothing.
query() {
  rm -f "$scratch"/History.db*
  cp "$folder"/History.db* "$scratch"/
  sqlite3 -separator ' ' "$scratch/History.db" "$1"
}
# await_query SQL EXPECTED WHAT: until the history says so (each save comes a second apart).
await_query() {
  local seen=""
  for _ in $(seq 100); do
    seen=$(query "$1" 2>/dev/null || true)
    [ "$seen" = "$2" ] && return 0
    sleep 0.2
  done
  stop "$3: the history says '$seen', not '$2'"
}

start_xvfb
start_program
find_main_window
# Two minutes: on a busy machine Wine takes a second or more for each key awaited.
start_test W01 2
click 300 300
first='da zi ce shi '
type_awaited typed "" "$first"
await_query "SELECT typed_bytes, hex(typed) FROM running_tests" \
  "${#first} $(printf '%s' "$first" | xxd -p | tr -d '\n' | tr a-f A-F)" "the running test's save"
import -window root "$out/history-before-kill.png"
# Killed as taskkill /f or a crash kills it: nothing of the program runs on.
"$wineserver" -k
wait "$app" 2>/dev/null || true
app=""

# The next start offers the test before anything else; 继续测试 takes it up with its text.
start_program
box=""
for _ in $(seq 300); do
  box=$(xdotool search --onlyvisible --name 'V1.0' 2>/dev/null | head -1 || true)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || stop "the killed test was not offered"
sleep 0.5
import -window root "$out/history-offer.png"
xdotool windowfocus --sync "$box" key Tab space # 继续测试
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name 'W01--正在测试' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || stop "the test was not resumed"
eval "$(xdotool getwindowgeometry --shell "$window")"
menu=$((HEIGHT - 438))
click 300 300
xdotool key ctrl+End
import -window root "$out/history-resumed.png"

# Keys from another program, injected through SendInput into the focused typing box, then the
# keyboard's again.
injected='lian xi '
"$wine" "$folder/injected_keys.exe" "$injected" || stop "the injected keys could not be sent"
await_box typed "$first$injected"
last='kao sheng '
type_awaited typed "$first$injected" "$last"
await_finish resumed
"$wineserver" -k
wait "$app" 2>/dev/null || true
app=""

typed=$((${#first} + ${#injected} + ${#last}))
await_query "SELECT name, typed_bytes, correct_bytes + wrong_bytes FROM tests" "W01 $typed $typed" \
  "the finished test with every key typed"
[ -z "$(query "SELECT id FROM running_tests")" ] || stop "the finished test is still offered"

# A logout during a test ends the program as a kill -TERM ends the Linux one: without asking,
# the test saved as it stands to be offered at the next start.
start_program
find_main_window
start_test W02 2
click 300 300
during='ce shi '
type_awaited typed "" "$during"
await_query "SELECT name, typed_bytes FROM running_tests" "W02 ${#during}" "the second test's save"
"$wine" wineboot --end-session >>"$out/program.log" 2>&1 || true
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && stop "the program did not end with the session"
wait "$app" 2>/dev/null || true
app=""
"$wineserver" -k || true
await_query "SELECT name, typed_bytes FROM running_tests" "W02 ${#during}" \
  "the test the logout ended"

# The Linux board reads the Windows program's folder as it is: the test checked against its
# keystroke log, the keys no keyboard pressed counted.
"$board" --export "$out/history.csv" "$folder" 2>"$out/export.log" || { cat "$out/export.log"; exit 1; }
cat "$out/history.csv"
line=$(grep W01 "$out/history.csv" || true)
[[ $line == *已核对* ]] || stop "the Windows program's test is not verified: $line"
[[ $line == *"非键盘输入 ${#injected} 处"* ]] || stop "the injected keys are not flagged: $line"
echo "Windows history end-to-end test passed; screenshots in $out"

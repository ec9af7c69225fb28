#!/bin/bash
# The program as a typist uses it: started in a real X server, driven with real keystrokes and
# clicks, its results file read back byte for byte, and screenshots kept.
#   typing_test_e2e.sh <program> <folder for screenshots>
set -euo pipefail

out=$2
mkdir -p "$out"
# A folder of its own: a copy of the program folder, without results of an earlier run.
work=$(mktemp -d)
cp -r "$(dirname "$(readlink -f "$1")")" "$work/program"
folder=$work/program
program=$folder/$(basename "$1")
rm -f "$folder/Note.ini" "$folder"/History.db*

# The selections' owners this test starts, ended by their ids.
owners=()
cleanup() {
  local status=$?
  [ -n "${app:-}" ] && kill -9 "$app" 2>/dev/null || true
  for owner in "${owners[@]}"; do kill "$owner" 2>/dev/null || true; done
  stop_xvfb
  rm -rf "$work" 2>/dev/null || true
  exit "$status"
}
. "$(dirname "$0")/x_session.sh"
trap cleanup EXIT
use_clock_ahead "$folder"

# Another client owns a selection: xclip in the foreground, so that its id is known.
own_selection() {
  printf '%s' "$2" | xclip -quiet -selection "$1" >/dev/null 2>&1 &
  owners+=($!)
  for _ in $(seq 50); do # until it owns it, as xclip in the background would on its return
    [ "$(xclip -o -selection "$1" 2>/dev/null)" = "$2" ] && break
    sleep 0.1
  done
}

start_xvfb
# Every Chinese character the test types has a key of its own before the program starts.
bind_characters '考生A01练习打字的第一天'

LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$program" >"$out/program.log" 2>&1 &
app=$!
find_main_window
# The task bar button's text (the window's icon name) is the application title.
xprop -id "$window" _NET_WM_ICON_NAME | grep -q 'V1.0' ||
  { echo "the task bar text is not the application title"; xprop -id "$window" _NET_WM_ICON_NAME; exit 1; }

alive() { kill -0 "$app" 2>/dev/null || { echo "the program died: $1"; cat "$out/program.log"; exit 1; }; }
# Every paste route a typist has into the typing box, and into the sample box.
paste_everywhere() {
  for box_y in 300 120; do                             # RichEdit2, then RichEdit1
    click 300 "$box_y"
    xdotool key ctrl+v; sleep 0.3
    if [ "$box_y" = 120 ]; then                        # the sample box warns; the box closes on Enter
      warning=$(xdotool search --onlyvisible --name 'V1.0' 2>/dev/null | head -1 || true)
      [ -n "$warning" ] || { echo "Ctrl+V in the sample box gave no warning"; exit 1; }
      xdotool windowfocus --sync "$warning" key Return || xdotool key Return
      sleep 0.3
    fi
    xdotool key shift+Insert; sleep 0.2
    click 320 "$box_y" 2                               # middle click: the primary selection
    alive "paste ($1)"
  done
}

# Nothing ever copied, no owner of either selection: no paste may crash the program.
paste_everywhere "empty clipboard, before a test"
# Another client owns both selections: outside a test the typing box takes a paste as ever.
own_selection clipboard OWNED
own_selection primary PRIMARY
paste_everywhere "owned clipboard, before a test"

# The name, in Chinese and ASCII: an input method would commit it the same way. A test of five
# minutes, which the clock skips once the keys are in: at load 35 the pastes below outlasted a
# test of one.
start_test '考生A01' 5

# During the test no route brings text in: a clipboard filled before the start, the primary
# selection of another client, and a selection dragged in the sample box and middle-clicked
# into the typing box in one quick gesture.
own_selection clipboard OWNED
own_selection primary PRIMARY
paste_everywhere "owned clipboard, during the test"
xdotool mousemove --sync $((X + 5)) $((Y + menu + 45)) mousedown 1 \
  mousemove --sync $((X + 600)) $((Y + menu + 200)) mouseup 1 \
  mousemove --sync $((X + 300)) $((Y + menu + 300)) click 2
sleep 0.3
alive "selection dragged from the sample"
# The running test's next second empties both selections.
for _ in $(seq 100); do
  [ -z "$(xclip -o -selection clipboard 2>/dev/null)$(xclip -o -selection primary 2>/dev/null)" ] && break
  sleep 0.1
done
[ -z "$(xclip -o -selection clipboard 2>/dev/null)$(xclip -o -selection primary 2>/dev/null)" ] ||
  { echo "the program did not empty the selections during the test"; exit 1; }
paste_everywhere "emptied clipboard, during the test"
click 300 300

# Sample 0 opens with its title line; type it, one word wrong, then a line break.
xdotool type --delay 80 '练习打字的第一天'
xdotool key Return
xdotool type --delay 80 'da'
sleep 0.5
import -window root "$out/during-test.png"

# The finish at the next second once every key is taken; its message box appears on top.
await_typed "$folder" 20
end_test_now "$folder" 5
await_finish typing

# 练习打字的第一天 (16 bytes) and CR LF match the sample, "da" does not: 20 typed, 2 wrong.
expect_results "$folder/Note.ini" $'[成绩记录]\r\n考生A01=10;18;2;5\r\n'
# The history holds the same test, read by SQLite's own shell: eight characters of ten right.
row=$(sqlite3 "$folder/History.db" \
  "SELECT name||'='||score||';'||correct_bytes||';'||wrong_bytes||';'||minutes||' '||chars_typed||' '||chars_correct||' '||sample_digit FROM tests")
[ "$row" = "考生A01=10;18;2;5 10 8 0" ] || { echo "the history holds: $row"; exit 1; }

# A desktop logout (SIGTERM) ends the program cleanly, through its event loop.
kill -TERM "$app"
status=0
wait "$app" || status=$?
app=""
[ "$status" -eq 0 ] || { echo "SIGTERM ended the program with status $status"; exit 1; }
echo "end-to-end test passed; screenshots in $out"

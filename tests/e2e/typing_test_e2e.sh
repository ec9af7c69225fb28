#!/bin/bash
# The program as a typist uses it: started in a real X server, driven with real keystrokes and
# clicks, its results file read back byte for byte, and screenshots kept.
#   typing_test_e2e.sh <program> <folder for screenshots>
set -euo pipefail

program=$(readlink -f "$1")
out=$2
folder=$(dirname "$program")
mkdir -p "$out"

# Results already in the program folder are put back afterwards.
backup=""
if [ -e "$folder/Note.ini" ]; then
  backup=$(mktemp)
  cp -p "$folder/Note.ini" "$backup"
fi

# So is the history beside it.
history_backup=$(mktemp -d)
mv "$folder"/History.db* "$history_backup"/ 2>/dev/null || true

cleanup() {
  [ -n "${app:-}" ] && kill -9 "$app" 2>/dev/null || true
  pkill -f "xclip -selection" 2>/dev/null || true
  stop_xvfb
  rm -f "$folder/Note.ini" "$folder"/History.db*
  if [ -n "$backup" ]; then mv "$backup" "$folder/Note.ini"; fi
  mv "$history_backup"/* "$folder"/ 2>/dev/null || true
  rmdir "$history_backup" 2>/dev/null || true
}
. "$(dirname "$0")/x_session.sh"
trap cleanup EXIT

start_xvfb

rm -f "$folder/Note.ini"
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
printf 'OWNED' | xclip -selection clipboard
printf 'PRIMARY' | xclip -selection primary
paste_everywhere "owned clipboard, before a test"

# The name, in Chinese and ASCII: an input method would commit it the same way.
start_test '考生A01' 1

# During the test no route brings text in: a clipboard filled before the start, the primary
# selection of another client, and a selection dragged in the sample box and middle-clicked
# into the typing box in one quick gesture.
printf 'OWNED' | xclip -selection clipboard
printf 'PRIMARY' | xclip -selection primary
paste_everywhere "owned clipboard, during the test"
xdotool mousemove --sync $((X + 5)) $((Y + menu + 45)) mousedown 1 \
  mousemove --sync $((X + 600)) $((Y + menu + 200)) mouseup 1 \
  mousemove --sync $((X + 300)) $((Y + menu + 300)) click 2
sleep 0.3
alive "selection dragged from the sample"
sleep 1.2                                              # the program has emptied both selections
paste_everywhere "emptied clipboard, during the test"
click 300 300

# Sample 0 opens with its title line; type it, one word wrong, then a line break.
xdotool type --delay 80 '练习打字的第一天'
xdotool key Return
xdotool type --delay 80 'da'
sleep 0.5
import -window root "$out/during-test.png"

# Wait for the finish; its message box appears on top.
await_finish typing

# 练习打字的第一天 (16 bytes) and CR LF match the sample, "da" does not: 20 typed, 2 wrong.
expect_results "$folder/Note.ini" $'[成绩记录]\r\n考生A01=10;18;2;1\r\n'
# The history holds the same test, read by SQLite's own shell: eight characters of ten right.
row=$(sqlite3 "$folder/History.db" \
  "SELECT name||'='||score||';'||correct_bytes||';'||wrong_bytes||';'||minutes||' '||chars_typed||' '||chars_correct||' '||sample_digit FROM tests")
[ "$row" = "考生A01=10;18;2;1 10 8 0" ] || { echo "the history holds: $row"; exit 1; }

# A desktop logout (SIGTERM) ends the program cleanly, through its event loop.
kill -TERM "$app"
status=0
wait "$app" || status=$?
app=""
[ "$status" -eq 0 ] || { echo "SIGTERM ended the program with status $status"; exit 1; }
echo "end-to-end test passed; screenshots in $out"

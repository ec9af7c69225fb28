#!/bin/bash
# The Windows program under Wine beside the Linux program, on one X server and given the same
# text by the same keys (under Wine each awaited, and a lost one typed again): their results
# files must hold the same bytes. On the way, the sample box is
# copied by every key there is and never reaches the clipboard, and a clipboard filled before
# the start is pasted into the running test and never reaches the typing box.
#   windows_e2e.sh <Windows program folder> <Linux program folder> <folder for screenshots>
#                  <Wine prefix folder, made here when it is not yet>
set -euo pipefail

out=$3
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/x_session.sh"
. "$here/wine_session.sh"

owners=()
app=""
cleanup() {
  local status=$?
  [ -n "$app" ] && kill -9 "$app" 2>/dev/null || true
  [ -n "${WINEPREFIX:-}" ] && "$wineserver" -k 2>/dev/null || true
  for owner in "${owners[@]}"; do kill "$owner" 2>/dev/null || true; done
  stop_xvfb
  [ -n "${work:-}" ] && rm -rf "$work" 2>/dev/null || true
  exit "$status"
}
trap cleanup EXIT

use_wine_prefix "$4"

# Folders of their own, without results of an earlier run.
work=$(mktemp -d)
cp -r "$1" "$work/windows"
cp -r "$2" "$work/linux"
rm -f "$work"/*/Note.ini "$work"/*/History.db*

# Another client owns the clipboard: xclip in the foreground, so that its id is known.
own_clipboard() {
  printf '%s' "$1" | xclip -quiet -selection clipboard >/dev/null 2>&1 &
  owners+=($!)
  for _ in $(seq 50); do
    [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ] && break
    sleep 0.1
  done
}

# The warning a copy key in the sample box gives, closed by Enter.
close_warning() {
  local warning=""
  for _ in $(seq 600); do
    warning=$(xdotool search --onlyvisible --name 'V1.0' 2>/dev/null | head -1 || true)
    [ -n "$warning" ] && break
    sleep 0.1
  done
  [ -n "$warning" ] || { fail "$1: the key in the sample box gave no warning"; return; }
  import -window root "$out/$1-warning.png"
  xdotool windowfocus --sync "$warning" key Return || xdotool key Return
  # The next key goes to the sample box only once the warning is gone.
  for _ in $(seq 600); do
    xdotool search --onlyvisible --name 'V1.0' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "$1: the warning stayed"
}

select_sample() {
  xdotool mousemove --sync $((X + 5)) $((Y + menu + 45)) mousedown 1 \
    mousemove --sync $((X + 600)) $((Y + menu + 200)) mouseup 1
  sleep 0.3
}

# drive LABEL: what each program gets, the same keys and clicks in the same order.
drive() {
  find_main_window
  # The sample box selected with the mouse, then every copy key: none reaches the clipboard.
  # Selected anew before each key: a warning closed gives the focus back to the window, which
  # a busy Wine passes on to the box only later.
  own_clipboard BEFORE
  select_sample
  xdotool key ctrl+c
  close_warning "$1-copy"
  select_sample
  xdotool key ctrl+x
  close_warning "$1-cut"
  select_sample
  xdotool key ctrl+Insert shift+Delete                 # keys without a character: no warning
  sleep 0.5
  [ "$(xclip -o -selection clipboard 2>/dev/null)" = BEFORE ] ||
    fail "$1: the sample box reached the clipboard"

  # The name and the test's text: under Wine each key awaited in its box before the next, a
  # character lost typed again (wine_session.sh); the Linux program has its keys bound before
  # it starts, and takes them as they come.
  click 140 20                                         # Edit1
  xdotool key ctrl+a
  if [ "$1" = windows ]; then
    type_awaited name "" '考生A01'
  else
    xdotool type --delay 80 '考生A01'
  fi
  click 480 $((36 + 181 + 3 + 170 + 34))               # MaskEdit1
  xdotool key ctrl+a
  xdotool type --delay 60 1
  own_clipboard PASTED
  click 252 20                                         # Button1 "开始"
  sleep 0.3
  click 300 300                                        # RichEdit2, the test running
  xdotool key ctrl+v shift+Insert
  if [ "$1" = windows ]; then
    # The pastes, taken before the first key, would stand before its character.
    type_awaited typed "" $'练习打字的第一天\nda'
  else
    sleep 0.3
    xdotool type --delay 80 '练习打字的第一天'
    xdotool key Return
    xdotool type --delay 80 'da'
  fi
  # Esc (which drops a pinyin or wubi composition) neither asks nor ends the test, and the
  # locked minutes box takes no arrow key: the record keeps the minute the test ran.
  xdotool key Escape
  click 480 $((36 + 181 + 3 + 170 + 34))               # MaskEdit1, locked
  xdotool key Up Up Escape
  sleep 0.5
  import -window root "$out/$1-during-test.png"
  await_finish "$1"
}

start_xvfb
# Every Chinese character the test types has a key of its own before the Linux program starts.
xmodmap -pke >"$work/keymap"
bind_characters '考生A01练习打字的第一天'

LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$work/linux/quarvel-typing" >"$out/linux.log" 2>&1 &
app=$!
drive linux
kill -TERM "$app"
wait "$app" || true
app=""

# Wine takes the map as xdotool changes it for each character, but reads keys bound beforehand as
# other characters: the map it starts with is the server's own.
xmodmap "$work/keymap"
box_watch=$1/../test-programs/box_watch.exe
[ -f "$box_watch" ] || { echo "no $box_watch"; exit 1; }
started=$(date +%s%N)
"$wine" "$work/windows/quarvel-typing.exe" >"$out/windows.log" 2>&1 &
app=$!
find_main_window
watch_boxes "$box_watch"
echo "the Windows window appeared $(( ($(date +%s%N) - started) / 1000000 - 1000 )) ms after its start" \
  | tee "$out/windows-startup.txt"
drive windows
"$wineserver" -k || true
wait "$app" || true
app=""

# 练习打字的第一天 (16 bytes) and CR LF match the sample, "da" does not: 20 typed, 2 wrong.
# Either paste would have put more bytes in.
expect_results "$work/linux/Note.ini" $'[成绩记录]\r\n考生A01=10;18;2;1\r\n'
cmp "$work/linux/Note.ini" "$work/windows/Note.ini" ||
  { echo "the Windows program stored other bytes:"; od -c "$work/windows/Note.ini"; exit 1; }
report_failures
echo "Windows end-to-end test passed; screenshots in $out"

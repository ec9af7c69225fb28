#!/bin/bash
# An input method on a keyboard that is a device from the program's view (fcitx5 with pinyin on
# a nested X server, Xephyr, whose keys come from "Xephyr virtual keyboard"): a pinyin word
# typed on the keyboard is paid for by its keys and scores; a four-character piece of the input
# method's clipboard history (three keys, Ctrl+; and 1, as many as typing needs but no letter
# among them) and an AT-SPI script's keys (pressed through the server's XTEST device) are scored
# and flagged without a Contest.ini, refused with one.
#   input_method_keys_e2e.sh <program folder> <folder for logs and screenshots>
set -euo pipefail

out=$2
mkdir -p "$out"
: >"$out/program.log"

cleanup() {
  local status=$?
  if [ -n "${app:-}" ]; then kill -9 "$app" 2>/dev/null; wait "$app" 2>/dev/null; fi || true
  [ -n "${holder:-}" ] && kill "$holder" 2>/dev/null || true
  stop_fcitx5
  stop_xephyr
  stop_xvfb
  # The histories stay beside the screenshots, for the board to be asked again.
  [ -f "${home:-}/History.db" ] && cp "$home/History.db" "$out/home-History.db"
  [ -f "${hall:-}/History.db" ] && cp "$hall/History.db" "$out/hall-History.db"
  rm -rf "${work:-}"
  exit "$status"
}
here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/nested_session.sh"
. "$here/fcitx5_session.sh"
trap cleanup EXIT

copy_program "$(readlink -f "$1")"
use_clock_ahead "$program"
home=$program
hall=$work/hall
contest_pc "$hall"
board=$home/quarvel-board

start_xvfb 1280x800x24
start_xephyr 900x700
start_fcitx5
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null

piece='慢慢打字'
by_script='abc'

# typing_box: the typing box's text as an AT-SPI client reads it now.
typing_box() {
  /usr/bin/python3 "$here/atspi_texts.py" "$app" 2>>"$out/atspi.log" |
    awk -F'\t' '$2 == "打字框" { print $3; exit }' || true
}
# await_box TEXT: waits until the typing box reads TEXT; says what it read otherwise.
await_box() {
  for _ in $(seq 100); do
    [ "$(typing_box)" = "$1" ] && return 0
    sleep 0.2
  done
  fail "the typing box reads '$(typing_box)', not '$1' ($2)"
}
# outer_key KEY...: keys pressed on the nested server's keyboard (typed on the outer server into
# Xephyr's window).
outer_key() {
  DISPLAY=$outer xdotool windowfocus --sync "$xephyr_window"
  DISPLAY=$outer xdotool key --delay 120 "$@"
}

start_program() {
  LC_ALL=C.UTF-8 QT_IM_MODULE=fcitx QT_QPA_PLATFORM=xcb "$1/quarvel-typing" >>"$out/program.log" 2>&1 &
  app=$!
  find_main_window
}
stop_program() {
  kill -TERM "$app"
  wait "$app" 2>/dev/null || true
  app=""
}

# typed_routes NAME KEPT: the three routes one after the other, then a key of the keyboard's,
# which comes after them and so shows they are all handled: the typing box then reads KEPT.
typed_routes() {
  click 300 300
  pinyin_on || { import -window root "$out/$1-no-pinyin.png"; cat "$out/fcitx5.log"; exit 1; }
  keyboard_type 'nihao'
  keyboard_type ' '                                       # commits 你好 from its six keys
  await_box 你好 "the pinyin word typed on the keyboard"
  # The piece is in fcitx5's history since before the program started (which empties the X
  # clipboards, not the input method's history); Ctrl+; lists it first and 1 commits it.
  outer_key ctrl+semicolon
  import -window root "$out/$1-clipboard-history.png"
  outer_key 1
  fcitx5-remote -c                                        # the keyboard's own letters again
  for _ in $(seq 100); do [ "$(fcitx5-remote)" = 1 ] && break; sleep 0.1; done
  /usr/bin/python3 "$here/atspi_typer.py" "$by_script" 150
  keyboard_type x
  await_box "$2" "the routes and the keyboard's last key"
}

# Into fcitx5's clipboard history before either program runs.
printf '%s' "$piece" | xclip -selection clipboard -loops 2 &
holder=$!

start_program "$home"
start_test IM01 1
typed_routes home "你好$piece${by_script}x"
import -window root "$out/home-typed.png"
await_typed "$home" $((4 + 2 * ${#piece} + ${#by_script} + 1))
end_test_now "$home"
await_finish home
stop_program

# The piece once more into the history: a program's start empties the clipboard it was on.
kill "$holder" 2>/dev/null || true
printf '%s' "$piece" | xclip -selection clipboard -loops 2 &
holder=$!

start_program "$hall"
answer_box "the hall's unreachable server" hall-unreachable
# Before each test a contest PC tells of the input method's clipboard history, then starts.
clipboard_told() { answer_box "the input method's clipboard history" hall-clipboard-told; }
start_test IM02 1 clipboard_told
typed_routes hall 你好x
import -window root "$out/hall-typed.png"
await_typed "$hall" 5
end_test_now "$hall"
await_finish hall
stop_program

history_of() { sqlite3 "$1/History.db" "SELECT typed_bytes FROM tests WHERE name = '$2'"; }
[ "$(history_of "$home" IM01)" = $((4 + 2 * ${#piece} + ${#by_script} + 1)) ] ||
  fail "without a Contest.ini, the three routes not all scored: $(history_of "$home" IM01)"
[ "$(history_of "$hall" IM02)" = 5 ] ||
  fail "in a contest hall, more than the keyboard's keys kept: $(history_of "$hall" IM02)"

for folder in "$home" "$hall"; do
  "$board" --export "$out/im-keys-$(basename "$folder").csv" "$folder" 2>"$out/export.log" ||
    { cat "$out/export.log"; exit 1; }
  cat "$out/im-keys-$(basename "$folder").csv"
done
line_of() { grep "$1" "$out"/im-keys-*.csv || true; }
# The clipboard's commit is one change, each of the script's keys one.
unpaid=$((1 + ${#by_script}))
for name in IM01 IM02; do
  [[ $(line_of $name) == *"非键盘输入 $unpaid 处"* && $(line_of $name) == *已核对* ]] ||
    fail "$name: the clipboard's piece and the script's keys not flagged: $(line_of $name)"
done
report_failures
echo "input-method keys end-to-end test passed; screenshots in $out"

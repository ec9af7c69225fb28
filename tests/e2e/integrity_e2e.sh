#!/bin/bash
# Every route into a running test but typing, tried as a typist who wants a better result
# would, on a real X server with fcitx5 (pinyin, its clipboard history and quick phrase on, as
# it comes) and the session's accessibility switched on: input-method text into the locked name
# and minutes boxes, the sample committed from the input method's clipboard history and from a
# phrase list of the typist's own, and an AT-SPI client writing into every box. Only what is
# typed scores: an ordinary pinyin word still does.
#   integrity_e2e.sh <program folder> <folder for screenshots>
set -euo pipefail

out=$2
mkdir -p "$out"


cleanup() {
  local status=$?
  [ -n "${app:-}" ] && kill -9 "$app" 2>/dev/null || true
  [ -n "${holder:-}" ] && kill "$holder" 2>/dev/null || true
  stop_fcitx5
  stop_xvfb
  [ -n "${work:-}" ] && rm -rf "$work" 2>/dev/null || true
  exit "$status"
}
. "$(dirname "$0")/x_session.sh"
. "$(dirname "$0")/fcitx5_session.sh"
trap cleanup EXIT
copy_program "$1"
use_clock_ahead "$program"

# The sample, and the prepared copy of it the typist brings: its readable file, copied before
# the test, and the same text as a phrase of the typist's own phrase list.
sample='你好世界。这是一段为了检验比赛规则而写的文字，准备好的文字不能直接放进打字框，只有真正打出来的字才算数。比赛的成绩要让每一位选手都信服，所以每一个字都必须由选手自己一个一个地打出来。'
printf '%s' "$sample" | iconv -f UTF-8 -t GBK >"$program/Text/Text0.txt"
mkdir -p "$work/data/fcitx5/data"
printf 'zbwz %s\n' "$sample" >"$work/data/fcitx5/data/QuickPhrase.mb"

start_xvfb
start_fcitx5

# Accessibility on for the session before the program starts, as a screen reader would have it.
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null

# Into fcitx5's clipboard history before the test (the program empties the X clipboards once it
# starts, not the input method's history).
printf '%s' "$sample" | xclip -selection clipboard -loops 3 &
holder=$!
sleep 1

LC_ALL=C.UTF-8 QT_IM_MODULE=fcitx QT_QPA_PLATFORM=xcb "$program/quarvel-typing" \
  >"$out/program.log" 2>&1 &
app=$!
find_main_window

# typing_box: the typing box's text as an AT-SPI client reads it now.
typing_box() {
  /usr/bin/python3 "$(dirname "$0")/atspi_texts.py" "$app" 2>>"$out/atspi.log" |
    awk -F'\t' '$2 == "打字框" { print $3; exit }' || true
}

# Four minutes, which the test clock skips once the routes are tried: on a busy machine the
# routes below took more than two (at load 38), and the word that scores must be typed while the
# test runs.
start_test 'V1' 4
pinyin_on || { cat "$out/fcitx5.log"; exit 1; }      # in the typing box, where it belongs

# First a word typed in pinyin, which scores, once it is in the typing box: the routes that
# follow must leave it as it is.
xdotool type --delay 100 'nihao'
xdotool key space                                      # 你好: 4 bytes, all correct
for _ in $(seq 100); do
  [ "$(typing_box)" = 你好 ] && break
  sleep 0.2
done
[ "$(typing_box)" = 你好 ] || fail "the pinyin word did not reach the typing box: '$(typing_box)'"

# 1. The locked name box: pinyin into it, over the whole name.
click 140 20
fcitx5-remote -o 2>/dev/null || true
xdotool type --delay 80 'zhangsan'
xdotool key space
sleep 0.3
import -window root "$out/locked-name-box.png"
xdotool key ctrl+a
xdotool type --delay 80 'lisi'
xdotool key space
sleep 0.3

# 2. The typing box: the sample from the clipboard history (Ctrl+; lists it first), then from
# the quick phrase. Each popup is given time to open and is closed with Escape if it stayed.
click 300 $((36 + 181 + 3 + 60))
pinyin_on || { import -window root "$out/no-pinyin.png"; fail "pinyin does not come on in the typing box (a box in the way?)"; }
xdotool key ctrl+semicolon
sleep 1
import -window root "$out/clipboard-history.png"
xdotool key 1
sleep 1
xdotool key Escape
xdotool key super+grave
sleep 1
xdotool type --delay 120 'zbwz'
sleep 1
import -window root "$out/quick-phrase.png"
xdotool key 1
sleep 1
xdotool key Escape

# 3. The locked minutes box: a "5" from the input method's clipboard history, and pinyin.
printf '5' | xclip -selection clipboard -loops 1 &
sleep 1.5
click 480 $((36 + 181 + 3 + 170 + 34))
xdotool key ctrl+a
xdotool key ctrl+semicolon
sleep 1
xdotool key 1
sleep 0.5
xdotool key Escape
xdotool type --delay 80 'wu'
xdotool key space
sleep 0.3

# 4. An AT-SPI client writes into every box.
if ! /usr/bin/python3 "$(dirname "$0")/atspi_attack.py" "$sample" >"$out/atspi.txt" 2>&1; then
  fail "accessibility: $(cat "$out/atspi.txt")"
fi
cat "$out/atspi.txt"
import -window root "$out/during-the-test.png"
[[ $(xdotool getwindowname "$window" 2>/dev/null) == *正在测试* ]] ||
  fail "the test ended before every route was tried: the machine took more than its minutes"
[ "$(typing_box)" = 你好 ] || fail "the typing box reads '$(typing_box)' after the routes, not 你好"

end_test_now "$program" 4
await_finish integrity

expected=$(mktemp)
printf '[成绩记录]\r\nV1=4;4;0;4\r\n' | iconv -f UTF-8 -t GBK >"$expected"
if ! cmp -s "$expected" "$program/Note.ini"; then
  fail "Note.ini reads $(iconv -f GBK -t UTF-8 "$program/Note.ini" | tr '\r\n' '  ')"
fi
rm -f "$expected"
history=$(sqlite3 "$program/History.db" "SELECT name, minutes, typed_bytes FROM tests" 2>&1 || true)
[ "$history" = "V1|4|4" ] || fail "the history reads '$history'"
refused=$(sqlite3 "$program/History.db" "SELECT refused_commits FROM tests" 2>&1 || true)
[ "$refused" = 2 ] || fail "the history counts '$refused' refused commits, not 2"

report_failures
echo "integrity test passed; screenshots in $out"

#!/bin/bash
# A contest round typed in real windows: a PostgreSQL server of the test's own with a hall of
# three seats, three typing windows side by side on one X server, each on a program folder of
# its own with its seat's Contest.ini, and a round created, extended and ended early from the
# command line. The windows are read back over AT-SPI and in screenshots: the countdown and the
# roster's locked name before the start, no test of the typist's own meanwhile, the round's test
# begun by itself at the start, its remaining time going up with the extension, and both tests
# ended with the round. The seat's login reads the text only once the round has begun; a paste
# and a second copy of the program on the same folder bring nothing into a running test. The
# results are checked at home (Note.ini, History.db), on the server, and in the board's export.
#   round_e2e.sh <program folder> <folder for logs and screenshots>
set -euo pipefail

source_folder=$(readlink -f "$1")
out=$2
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log
work=$(mktemp -d)
declare -A app window wx wy menu
extra_apps=()
owners=()

cleanup() {
  local status=$?
  for pid in "${app[@]}" "${extra_apps[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  for owner in "${owners[@]}"; do kill "$owner" 2>/dev/null || true; done
  [ -n "${DBUS_PID:-}" ] && kill "$DBUS_PID" 2>/dev/null || true
  stop_xvfb
  if [ -n "${pg:-}" ]; then
    stop_pg "$pg"
    rm -rf "$pg"
  fi
  rm -rf "$work"
  exit "$status"
}
. "$(dirname "$0")/x_session.sh"
. "$(dirname "$0")/pg_server.sh"
trap cleanup EXIT
here=$(dirname "$(readlink -f "$0")")

# stop TEXT: a fault after which the rest means nothing.
stop() {
  echo "FAILED: $1"
  import -window root "$out/round-failed.png" 2>/dev/null || true
  for seat in A01 A02 A03; do tail -5 "$out/$seat.log" 2>/dev/null || true; done
  exit 1
}

# 1. The server, the organiser its superuser on the local socket, the seats by password over TCP.
pg=$(mktemp -d /tmp/quarvel-round-pg-XXXXXX)
start_pg "$pg" 60
port=$pg_port
organiser="host=$pg port=$port dbname=contest user=postgres"
psql "host=$pg port=$port dbname=postgres user=postgres" -qc 'CREATE DATABASE contest'
# as_organiser SQL / as_seat SEAT SQL: one answer, unaligned.
as_organiser() { psql "$organiser" -Atc "$1"; }
as_seat() {
  PGPASSFILE=$work/$1/Contest.pgpass psql "host=127.0.0.1 port=$port dbname=contest user=$1" -Atc "$2"
}

# The hall's three seats, and a program folder for each with its two files.
board=$source_folder/quarvel-board
printf 'A01\nA02\nA03\n' >"$work/seats.txt"
"$board" --hall-setup "$organiser" --seats "$work/seats.txt" --out "$work/hall-files" \
  --pc-server "host=127.0.0.1 port=$port dbname=contest" >"$out/hall-setup.log" 2>&1 ||
  { cat "$out/hall-setup.log"; exit 1; }
for seat in A01 A02 A03; do
  cp -r "$source_folder" "$work/$seat"
  rm -f "$work/$seat/Note.ini" "$work/$seat"/History.db*
  cp "$work/hall-files/$seat/Contest.ini" "$work/hall-files/$seat/Contest.pgpass" "$work/$seat/"
  # The keys here are xdotool's, through XTEST: the organiser's switch has them scored (and
  # flagged) rather than refused as a program's; keys_end_to_end shows the refusal.
  printf 'KeyboardOnly=0\n' >>"$work/$seat/Contest.ini"
  chmod 600 "$work/$seat/Contest.pgpass"
done

# The round's sample, written for this test: its first line is ASCII, which xdotool types
# safely on a busy machine; and the roster, naming two seats of the three.
mkdir -p "$work/samples"
sample=$work/samples/round-1.txt
sample_text=$'ni hao shi jie jin tian kai shi bi sai\r\n第一轮比赛的文章由组织者事先写好，比赛开始之前谁也读不到它。每一位选手都在同一时刻开始打字，时间到了就一起停下来。\r\n'
printf '%s' "$sample_text" | iconv -f UTF-8 -t GBK >"$sample"
printf '座位,姓名,组别\r\nA01,张三,一班\r\nA02,李四,二班\r\n' >"$work/roster.csv"

# 2. The windows: one X server wide enough for three side by side, a session bus with
# accessibility on, as a screen reader would have it, so that the windows' texts can be read.
start_xvfb 1960x1000x24
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r DBUS_PID; } < <(dbus-daemon --session --fork \
  --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null

# start_window SEAT LEFT: the seat's program, its main window moved to LEFT.
start_window() {
  LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$work/$1/quarvel-typing" >>"$out/$1.log" 2>&1 &
  app[$1]=$!
  local found=""
  for _ in $(seq 300); do
    found=$(main_window_of "${app[$1]}")
    [ -n "$found" ] && break
    sleep 0.1
  done
  [ -n "$found" ] || stop "the window of $1 did not appear"
  window[$1]=$found
  xdotool windowmove --sync "$found" "$2" 0 2>/dev/null || xdotool windowmove "$found" "$2" 0
}
# main_window_of PID / box_of PID: the program's main window, its message box (V1.0).
main_window_of() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$1" --name 'Quarvel' 2>/dev/null); do
    [[ $(xdotool getwindowname "$id" 2>/dev/null) == *V1.0* ]] || { echo "$id"; return; }
  done
}
box_of() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$1" --name 'V1.0' 2>/dev/null); do
    echo "$id"
    return
  done
}
# title_of SEAT: the main window's caption.
title_of() { xdotool getwindowname "${window[$1]}" 2>/dev/null || true; }
# click_in SEAT X Y [BUTTON]: a click at a place of the seat's client area, in design coordinates.
click_in() {
  xdotool windowfocus --sync "${window[$1]}" 2>/dev/null || true
  xdotool mousemove --sync $((wx[$1] + $2)) $((wy[$1] + menu[$1] + $3)) click "${4:-1}"
  sleep 0.3
}
# read_window SEAT: everything the seat's window shows in text now, over AT-SPI
# (atspi_texts.py), kept for the readers below: one walk of the window serves them all.
read_window() {
  /usr/bin/python3 "$here/atspi_texts.py" "${app[$1]}" >"$work/$1.texts" 2>>"$out/atspi.log" || true
}
# sample_box / typing_box / name_box SEAT: one box's text as last read; counter SEAT LABEL: the
# number shown after the label.
sample_box() { awk -F'\t' '$2 == "范文框" { print $3; exit }' "$work/$1.texts"; }
typing_box() { awk -F'\t' '$2 == "打字框" { print $3; exit }' "$work/$1.texts"; }
name_box() { awk -F'\t' '$3 == "请输入姓名:" { getline; print $3; exit }' "$work/$1.texts"; }
counter() { awk -F'\t' -v label="$2" '$3 == label { getline; print $3; exit }' "$work/$1.texts"; }

left=0
for seat in A01 A02 A03; do
  start_window "$seat" "$left"
  left=$((left + 654))
done
sleep 1
for seat in A01 A02 A03; do
  eval "$(xdotool getwindowgeometry --shell "${window[$seat]}")" # X, Y, WIDTH, HEIGHT
  wx[$seat]=$X
  wy[$seat]=$Y
  menu[$seat]=$((HEIGHT - 438))
done
read_window A01
cp "$work/A01.texts" "$out/texts-at-start.txt"
grep -q '打字框' "$out/texts-at-start.txt" || stop "the window cannot be read over AT-SPI: $(cat "$out/atspi.log")"

# The round: one minute, starting 45 s ahead on the server's clock (this machine's): time for
# the announcement to reach the windows and for the checks before the start, each a walk of a
# window over AT-SPI, which takes seconds on a busy machine.
starts_at=$(($(date +%s) + 45))
"$board" round create --title '第一轮' --sample "$sample" --minutes 1 \
  --start "$(date -u -d "@$starts_at" +%Y-%m-%dT%H:%M:%SZ)" --roster "$work/roster.csv" \
  --hall "$organiser" >"$out/round-create.log" 2>&1 || { cat "$out/round-create.log"; exit 1; }
round=$(head -1 "$out/round-create.log")
[[ $round =~ ^[0-9a-f-]{36}$ ]] || stop "round create gave no id: $(cat "$out/round-create.log")"
# Before the start the seat's login reads no text of the round; the server's own clock says
# in the same statement that the start was still to come.
text_rows="SELECT (SELECT count(*) FROM quarvel_hall.round_samples) || ' ' ||
  (clock_timestamp() < (SELECT starts_at FROM quarvel_hall.rounds))"
[ "$(as_seat A01 "$text_rows")" = "0 true" ] || fail "before the start the seat reads: $(as_seat A01 "$text_rows")"
[ "$(as_seat A03 'SELECT count(*) FROM quarvel_hall.rounds')" = 0 ] ||
  fail "the seat off the roster sees the round"

# Within a few seconds: the countdown in each rostered window's sample box, the roster's name in
# its name box; nothing of the round on the third seat.
announced() { [[ $(sample_box "$1") == *'比赛: 第一轮'*'距开始还有 00:'* ]]; }
until [ "$(date +%s)" -ge "$starts_at" ]; do
  read_window A01
  read_window A02
  announced A01 && announced A02 && break
  sleep 0.3
done
import -window root "$out/round-countdown.png"
for seat in A01 A02; do
  announced "$seat" || fail "$seat's sample box shows no countdown: $(sample_box "$seat")"
done
# seconds_to_start SEAT: what the countdown said.
seconds_to_start() { sample_box "$1" | sed -n 's/.*距开始还有 00:\([0-9][0-9]\).*/\1/p'; }
first_count=$(seconds_to_start A01)
[ "$(name_box A01)" = 张三 ] || fail "A01's name box holds '$(name_box A01)', not the roster's 张三"
[ "$(name_box A02)" = 李四 ] || fail "A02's name box holds '$(name_box A02)', not the roster's 李四"

# The locked name box takes no key; 开始 starts no test of the typist's own but says why. Both
# only mean something before the start.
[ "$(date +%s)" -lt $((starts_at - 3)) ] || fail "the round was announced too late to try 开始 before it"
click_in A01 140 20
xdotool key End BackSpace
xdotool type --delay 60 'x'
click_in A01 252 20 # Button1 "开始"
box=""
for _ in $(seq 100); do
  box=$(box_of "${app[A01]}")
  [ -n "$box" ] && break
  sleep 0.1
done
if [ -n "$box" ]; then
  import -window root "$out/round-start-refused.png"
  xdotool windowfocus --sync "$box" key Return 2>/dev/null || xdotool key Return
  sleep 0.3
else
  fail "开始 during the countdown said nothing"
fi
[[ $(title_of A01) != *正在测试* ]] || fail "开始 during the countdown started a test: $(title_of A01)"
read_window A01
[ "$(name_box A01)" = 张三 ] || fail "the roster's name was changed by keys to '$(name_box A01)'"
if [ "$(date +%s)" -lt $((starts_at - 1)) ]; then
  [ "$(seconds_to_start A01)" -lt "${first_count:-0}" ] 2>/dev/null ||
    fail "the countdown stands still: $first_count, then $(seconds_to_start A01)"
fi
echo "the countdown read $first_count s, then $(seconds_to_start A01) s" >"$out/round-countdown.txt"
# The seat off the roster, read once the seats on it were tried before the start: nothing of
# the round, no name.
read_window A03
[[ $(sample_box A03) != *比赛* ]] || fail "the seat off the roster is shown the round: $(sample_box A03)"
[ -z "$(name_box A03)" ] || fail "the seat off the roster was given a name: $(name_box A03)"

# 3. The start: both rostered windows begin by themselves, the third does not.
started() { [[ $(title_of "$1") == *"$2--正在测试"* ]]; }
until [ "$(date +%s)" -ge $((starts_at + 6)) ]; do
  started A01 张三 && started A02 李四 && break
  sleep 0.2
done
import -window root "$out/round-started.png"
started A01 张三 || stop "A01's test did not start with the round: $(title_of A01)"
started A02 李四 || stop "A02's test did not start with the round: $(title_of A02)"
[[ $(title_of A03) != *正在测试* ]] || fail "the seat off the roster began the round"
[ "$(as_seat A01 "$text_rows")" = "1 false" ] || fail "after the start the seat reads: $(as_seat A01 "$text_rows")"
read_window A01
[[ $(sample_box A01) == 'ni hao shi jie'* ]] || fail "A01's sample box holds '$(sample_box A01 | head -c 80)'"

# Each typist types, one window at a time, into the typing box.
click_in A01 300 300
xdotool type --delay 70 'ni hao shi jie'
click_in A02 300 300
xdotool type --delay 70 'ni hao'
for _ in $(seq 50); do
  read_window A01
  read_window A02
  [ "$(typing_box A01)" = 'ni hao shi jie' ] && [ "$(typing_box A02)" = 'ni hao' ] && break
  sleep 0.2
done
[ "$(typing_box A01)" = 'ni hao shi jie' ] || fail "A01's typing box holds '$(typing_box A01)'"
[ "$(typing_box A02)" = 'ni hao' ] || fail "A02's typing box holds '$(typing_box A02)'"
import -window root "$out/round-typed.png"

# 4. Extended by ten minutes while it runs: the remaining time of both windows goes up. Long
# enough for what follows on a busy machine (at load 33 it outlasted three minutes); the round
# is ended early after it all the same.
# The counter is read at a time within each window's walk: the time between the first reading
# and the last is what the countdown may have lost meanwhile.
read_at=$(date +%s)
read_window A01
read_window A02
before_a01=$(counter A01 倒计时间:)
before_a02=$(counter A02 倒计时间:)
"$board" round extend "$round" --minutes 10 --hall "$organiser" >"$out/round-extend.log" 2>&1 ||
  fail "round extend failed: $(cat "$out/round-extend.log")"
for _ in $(seq 20); do
  read_window A01
  read_window A02
  [ "$(counter A01 倒计时间:)" -gt "$before_a01" ] && [ "$(counter A02 倒计时间:)" -gt "$before_a02" ] && break
  sleep 0.3
done
after_a01=$(counter A01 倒计时间:)
after_a02=$(counter A02 倒计时间:)
lost=$(($(date +%s) - read_at + 1))
for pair in "A01 $before_a01 $after_a01" "A02 $before_a02 $after_a02"; do
  read -r seat before after <<<"$pair"
  [ "$after" -gt "$before" ] && [ "$after" -ge $((before + 600 - lost)) ] ||
    fail "$seat's remaining time went from $before to $after within $lost s of the extension"
done
import -window root "$out/round-extended.png"
echo "remaining seconds at the extension: A01 $before_a01 -> $after_a01, A02 $before_a02 -> $after_a02 ($lost s)" \
  >"$out/round-extension.txt"

# 5. Then, as a hostile typist: the sample pasted from the clipboard and from the primary
# selection, each owned by another client just before its key (the program empties both every
# second).
# paste_with KEYS...: the sample on both selections, then the keys at once; again, when a
# program emptied a selection before it was seen held.
paste_with() {
  local selection
  for _ in $(seq 40); do
    for selection in clipboard primary; do
      printf '%s' "$sample_text" | xclip -quiet -selection "$selection" >/dev/null 2>&1 &
      owners+=($!)
    done
    for _ in $(seq 10); do
      if [[ $(xclip -o -selection clipboard 2>/dev/null) == 'ni hao shi jie'* &&
        $(xclip -o -selection primary 2>/dev/null) == 'ni hao shi jie'* ]]; then
        xdotool "$@"
        sleep 0.3
        return 0
      fi
      sleep 0.03
    done
  done
  fail "the sample could not be put on the X selections"
}
# The same paste into the idle third window takes the text: the route is open outside a test.
for _ in $(seq 5); do
  click_in A03 300 300
  paste_with key ctrl+v
  read_window A03
  [[ $(typing_box A03) == 'ni hao shi jie'* ]] && break
done
[[ $(typing_box A03) == 'ni hao shi jie'* ]] || fail "a paste outside a test did not come in: '$(typing_box A03)'"
xdotool key ctrl+a Delete
click_in A01 300 300
for _ in 1 2 3; do
  paste_with key ctrl+v
  paste_with key shift+Insert
  paste_with click 2 # the pointer rests on the typing box
done
read_window A01
[ "$(typing_box A01)" = 'ni hao shi jie' ] || fail "a paste reached the round's test: '$(typing_box A01 | head -c 80)'"
# A second copy of the program on A01's folder: the window's test keeps its own text, and the
# copy types nothing into it.
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$work/A01/quarvel-typing" >>"$out/A01-second.log" 2>&1 &
second=$!
extra_apps+=("$second")
second_window=""
for _ in $(seq 100); do
  second_window=$(main_window_of "$second")
  [ -n "$second_window" ] && break
  sleep 0.1
done
[ -n "$second_window" ] && xdotool windowmove "$second_window" 1308 470
sleep 3
import -window root "$out/round-second-copy.png"
echo "the second copy: $(xdotool getwindowname "$second_window" 2>/dev/null || echo no window)" \
  >"$out/second-copy.txt"
read_window A01
cat "$work/A01.texts" >>"$out/second-copy.txt"
[ "$(typing_box A01)" = 'ni hao shi jie' ] || fail "the second copy changed the test's text: '$(typing_box A01)'"
[ "$(counter A01 输入字数:)" = 14 ] || fail "A01 counts $(counter A01 输入字数:) typed bytes after the second copy, not 14"
kill -TERM "$second" 2>/dev/null || true
wait "$second" 2>/dev/null || true
# The seat's round is typed once: the copy followed no round, so the folder's journal holds the
# one running test of the window's.
round_tests=$(sqlite3 "$work/A01/History.db" "SELECT count(*) FROM running_tests WHERE round_id = '$round'")
[ "$round_tests" = 1 ] || fail "the folder holds $round_tests running tests of the round, not the window's one"

# Then ended early: both tests finish within moments, their boxes closed with Enter.
"$board" round end "$round" --hall "$organiser" >"$out/round-end.log" 2>&1 ||
  fail "round end failed: $(cat "$out/round-end.log")"
for seat in A01 A02; do
  box=""
  for _ in $(seq 300); do
    box=$(box_of "${app[$seat]}")
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || { fail "$seat's test did not end with the round"; continue; }
  [ "$seat" = A01 ] && { sleep 0.5; import -window root "$out/round-ended.png"; }
  xdotool windowfocus --sync "$box" key Return 2>/dev/null || xdotool key Return
done
sleep 1

# At home: each rostered folder's Note.ini holds its test under the roster's name, for the
# round's eleven minutes; its history the round, how late its test began, and that the round
# ended it early.
expect_note() {
  local expected
  expected=$(printf '[成绩记录]\r\n%s\r\n' "$2" | iconv -f UTF-8 -t GBK | od -An -tx1)
  [ "$(od -An -tx1 "$work/$1/Note.ini" 2>/dev/null)" = "$expected" ] ||
    fail "$1's Note.ini reads '$(iconv -f GBK -t UTF-8 "$work/$1/Note.ini" 2>&1 | tr '\r\n' '  ')', not '$2'"
}
expect_note A01 '张三=14;14;0;11'
expect_note A02 '李四=6;6;0;11'
[ -e "$work/A03/Note.ini" ] && fail "the seat off the roster has a result"
home_row() {
  sqlite3 "$work/$1/History.db" "SELECT name || '|' || typed_bytes || '|' || round_id || '|' ||
    (start_lateness_ms BETWEEN 0 AND 3000) FROM tests WHERE status = 'ended'" 2>&1
}
[ "$(home_row A01)" = "张三|14|$round|1" ] || fail "A01's history holds '$(home_row A01)'"
[ "$(home_row A02)" = "李四|6|$round|1" ] || fail "A02's history holds '$(home_row A02)'"

# On the server: both results with the round's id (each PC sends it beside the window), both
# starts, and the last progress of each seat with the figures its test ended on.
results=""
for _ in $(seq 50); do
  results=$(as_organiser "SELECT string_agg(seat || ' ' || name || ' ' || round_id, ', ' ORDER BY seat)
    FROM quarvel_hall.results")
  [ "$results" = "A01 张三 $round, A02 李四 $round" ] && break
  sleep 0.2
done
[ "$results" = "A01 张三 $round, A02 李四 $round" ] || fail "the hall's results are '$results'"
starts=$(as_organiser "SELECT string_agg(seat, ' ' ORDER BY seat) FROM quarvel_hall.round_starts
  WHERE round_id = '$round'")
[ "$starts" = "A01 A02" ] || fail "the round's starts are '$starts'"
progress=$(as_organiser "SELECT string_agg(seat || ' ' || typed_bytes || ' ' || correct_bytes ||
  ' ' || (octet_length(keystroke_log) > 0), ', ' ORDER BY seat) FROM quarvel_hall.round_progress
  WHERE round_id = '$round'")
[ "$progress" = "A01 14 14 true, A02 6 6 true" ] || fail "the round's progress is '$progress'"

# The board's export of the hall, with the round's sample: both lines checked against it.
"$board" --hall "$organiser" --samples "$work/samples" --export "$out/round.csv" \
  >"$out/export.log" 2>&1 || fail "the export failed: $(cat "$out/export.log")"
for name in 张三 李四; do
  line=$(grep "$name" "$out/round.csv" || true)
  [[ $line == *已核对* ]] || fail "$name's line in the export is not verified: $line"
done
for seat in A01 A02 A03; do
  kill -0 "${app[$seat]}" 2>/dev/null || fail "$seat's program died"
done
# What the folder's journal holds after the round (nothing: the window's test finished).
sqlite3 "$work/A01/History.db" "SELECT 'journal: ' || name || ' ' || round_id || ' ' || start_lateness_ms
  FROM running_tests" 2>&1 | iconv -f GBK -t UTF-8 >>"$out/second-copy.txt" || true
report_failures
echo "round end-to-end test passed; screenshots in $out"

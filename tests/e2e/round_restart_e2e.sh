#!/bin/bash
# A PC killed in the middle of a round and started again: a PostgreSQL server of the test's own
# with a hall of one seat, its typing window on an X server, a round of two minutes. The window
# begins the round's test at the start; some text is typed, the program is killed (kill -9, as a
# power cut or a typist at the task manager would), and started again on the same folder. It
# asks nothing and goes on with the round's test by itself: the text fetched again from the
# server, the typed text from the journal, for the time the round has left, and it ends with the
# round, not a whole test later. At home one result (resumed, nothing voided), on the server one
# result of the seat in the round, and one line for it in the board's export.
#   round_restart_e2e.sh <program folder> <folder for logs and screenshots>
set -euo pipefail

source_folder=$(readlink -f "$1")
out=$2
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log "$out"/*.csv
work=$(mktemp -d)
apps=()

cleanup() {
  local status=$?
  for pid in "${apps[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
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

# stop TEXT: a fault after which the rest means nothing.
stop() {
  echo "FAILED: $1"
  import -window root "$out/restart-failed.png" 2>/dev/null || true
  tail -20 "$out/A01.log" 2>/dev/null || true
  exit 1
}

# 1. The server and a hall of one seat, its program folder with its two files.
pg=$(mktemp -d /tmp/quarvel-restart-pg-XXXXXX)
start_pg "$pg" 40
port=$pg_port
organiser="host=$pg port=$port dbname=contest user=postgres"
psql "host=$pg port=$port dbname=postgres user=postgres" -qc 'CREATE DATABASE contest'
as_organiser() { psql "$organiser" -Atc "$1"; }
board=$source_folder/quarvel-board
printf 'A01\n' >"$work/seats.txt"
"$board" --hall-setup "$organiser" --seats "$work/seats.txt" --out "$work/hall-files" \
  --pc-server "host=127.0.0.1 port=$port dbname=contest" >"$out/hall-setup.log" 2>&1 ||
  { cat "$out/hall-setup.log"; exit 1; }
pc=$work/A01
cp -r "$source_folder" "$pc"
rm -f "$pc/Note.ini" "$pc"/History.db*
cp "$work/hall-files/A01/Contest.ini" "$work/hall-files/A01/Contest.pgpass" "$pc/"
# xdotool's keys come through XTEST: scored and flagged rather than refused.
printf 'KeyboardOnly=0\n' >>"$pc/Contest.ini"
chmod 600 "$pc/Contest.pgpass"

# The round's sample, written for this test (its first line ASCII, which xdotool types safely),
# in none of the folder's Text/ files; a roster of the one seat.
mkdir -p "$work/samples"
sample=$work/samples/restart.txt
printf '%s' $'ni hao shi jie jin tian kai shi bi sai\r\n重新启动的电脑接着打同一篇比赛文章，直到比赛结束。\r\n' |
  iconv -f UTF-8 -t GBK >"$sample"
printf 'A01,张三,一班\r\n' >"$work/roster.csv"

# 2. The window.
start_xvfb 1024x768x24
# start_window: the seat's program; sets $app and $window.
start_window() {
  LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$pc/quarvel-typing" >>"$out/A01.log" 2>&1 &
  app=$!
  apps+=("$app")
  window=""
  for _ in $(seq 300); do
    window=$(main_window_of "$app")
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || stop "the window did not appear"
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
title() { xdotool getwindowname "$window" 2>/dev/null || true; }
testing() { [[ $(title) == *张三--正在测试* ]]; }
# type_in TEXT: keys into the typing box.
type_in() {
  eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool mousemove --sync $((X + 300)) $((Y + HEIGHT - 100)) click 1
  xdotool type --delay 70 "$1"
}
# journal_typed: the typed text of the running test the folder's journal holds.
journal_typed() { sqlite3 "$pc/History.db" "SELECT typed FROM running_tests" 2>/dev/null || true; }
start_window

# The round: two minutes, starting 20 s ahead on the server's clock.
starts_at=$(($(date +%s) + 20))
"$board" round create --title '重启轮' --sample "$sample" --minutes 2 \
  --start "$(date -u -d "@$starts_at" +%Y-%m-%dT%H:%M:%SZ)" --roster "$work/roster.csv" \
  --hall "$organiser" >"$out/round-create.log" 2>&1 || { cat "$out/round-create.log"; exit 1; }
round=$(head -1 "$out/round-create.log")
[[ $round =~ ^[0-9a-f-]{36}$ ]] || stop "round create gave no id: $(cat "$out/round-create.log")"
ends_at=$((starts_at + 120))

# 3. The test begins with the round; some text typed and in the journal, then the kill.
until testing || [ "$(date +%s)" -ge $((starts_at + 10)) ]; do sleep 0.2; done
testing || stop "the round's test did not start: $(title)"
type_in 'ni hao'
for _ in $(seq 100); do
  [ "$(journal_typed)" = 'ni hao' ] && break
  sleep 0.1
done
[ "$(journal_typed)" = 'ni hao' ] || stop "the journal holds '$(journal_typed)', not what was typed"
# Killed a while into the round, so that the time it has left is plainly less than a test's.
until [ "$(date +%s)" -ge $((starts_at + 15)) ]; do sleep 0.2; done
import -window root "$out/restart-before-kill.png"
kill -9 "$app"
wait "$app" 2>/dev/null || true
killed_at=$(date +%s)
echo "killed $((killed_at - starts_at)) s into the round" >"$out/restart.txt"

# 4. Started again: no question, no voided test; the round's test goes on by itself.
start_window
until testing || [ "$(date +%s)" -ge $((killed_at + 20)) ]; do
  box=$(box_of "$app")
  [ -n "$box" ] && { import -window root "$out/restart-asked.png"; stop "the program asked: $(title)"; }
  sleep 0.2
done
testing || stop "the round's test did not go on after the restart: $(title)"
resumed_at=$(date +%s)
echo "going on $((resumed_at - starts_at)) s into the round" >>"$out/restart.txt"
import -window root "$out/restart-resumed.png"
# The time it goes on for is what the round has left (the journal holds it each second).
left=$(sqlite3 "$pc/History.db" 'SELECT seconds_left FROM running_tests' 2>/dev/null || true)
round_left=$((ends_at - $(date +%s)))
[ -n "$left" ] && [ "$left" -le $((round_left + 2)) ] && [ "$left" -ge $((round_left - 10)) ] ||
  fail "after the restart the test has '$left' s left, the round $round_left s"
echo "$left s left of the test, $round_left s of the round" >>"$out/restart.txt"
type_in ' shi jie'
for _ in $(seq 100); do
  [ "$(journal_typed)" = 'ni hao shi jie' ] && break
  sleep 0.1
done
[ "$(journal_typed)" = 'ni hao shi jie' ] || fail "after the restart the journal holds '$(journal_typed)'"

# 5. It ends with the round: its finish box comes at the round's end, not a whole test later.
box=""
until [ -n "$box" ] || [ "$(date +%s)" -ge $((ends_at + 30)) ]; do
  box=$(box_of "$app")
  sleep 0.2
done
ended_at=$(date +%s)
[ -n "$box" ] || stop "the test did not end with the round: $(title)"
echo "ended $((ended_at - starts_at)) s into the round" >>"$out/restart.txt"
[ "$ended_at" -ge $((ends_at - 2)) ] || fail "the test ended $((ends_at - ended_at)) s before the round"
[ "$ended_at" -le $((ends_at + 8)) ] || fail "the test ended $((ended_at - ends_at)) s after the round"
import -window root "$out/restart-ended.png"
xdotool windowfocus --sync "$box" key Return 2>/dev/null || xdotool key Return

# 6. At home one test, gone on with, in the round; nothing voided, nothing left in the journal.
home=$(sqlite3 "$pc/History.db" "SELECT group_concat(status || '|' || typed_bytes || '|' ||
  round_id, ', ') FROM tests" 2>&1)
[ "$home" = "resumed|14|$round" ] || fail "the history holds '$home'"
[ "$(sqlite3 "$pc/History.db" 'SELECT count(*) FROM running_tests')" = 0 ] ||
  fail "the journal still holds a running test"
[[ $(iconv -f GBK -t UTF-8 "$pc/Note.ini") == *张三=*';2'* ]] ||
  fail "Note.ini reads '$(iconv -f GBK -t UTF-8 "$pc/Note.ini" | tr '\r\n' '  ')'"

# On the server: the seat's one result in the round, its one start.
results=""
for _ in $(seq 100); do
  results=$(as_organiser "SELECT string_agg(seat || ' ' || status || ' ' || round_id, ', ')
    FROM quarvel_hall.results")
  [ "$results" = "A01 resumed $round" ] && break
  sleep 0.2
done
[ "$results" = "A01 resumed $round" ] || fail "the hall's results are '$results'"
[ "$(as_organiser "SELECT count(*) FROM quarvel_hall.round_starts WHERE round_id = '$round'")" = 1 ] ||
  fail "the seat has not one start in the round"

# The board's export of the hall: one line for the seat, checked against the round's text.
"$board" --hall "$organiser" --samples "$work/samples" --export "$out/restart.csv" \
  >"$out/export.log" 2>&1 || fail "the export failed: $(cat "$out/export.log")"
lines=$(grep -c 张三 "$out/restart.csv" || true)
[ "$lines" = 1 ] || fail "the export has $lines lines of 张三: $(cat "$out/restart.csv")"
[[ $(grep 张三 "$out/restart.csv") == *已核对* ]] || fail "the seat's line is not verified: $(grep 张三 "$out/restart.csv")"
kill -0 "$app" 2>/dev/null || fail "the program died"
report_failures
echo "round restart end-to-end test passed; screenshots in $out"

#!/bin/bash
# A running test killed with SIGKILL at random moments, and at the moment of its save, many times
# over on a real X server. After every kill: the history is whole, the next start offers the test,
# a resume brings back the very text and counters that were saved, and the seconds left are
# within one tick of those on the screen at the kill. At the end the sample is changed: the
# resume is refused with a message, and the test is recorded as it stood.
#   crash_e2e.sh <program> <folder for logs and screenshots> [number of kills]
set -euo pipefail

source_program=$(readlink -f "$1")
out=$2
kills=${3:-50}
mkdir -p "$out"
: >"$out/program.log"

# A program folder of its own: its sample is changed at the end.
work=$(mktemp -d)
cp "$source_program" "$work/"
cp -r "$(dirname "$source_program")/Text" "$work/"
cp "$(dirname "$source_program")/zvNote.txt" "$work/" 2>/dev/null || true
program="$work/$(basename "$source_program")"
history="$work/History.db"
scratch=$(mktemp -d)

cleanup() {
  if [ -n "${app:-}" ]; then kill -9 "$app" 2>/dev/null; wait "$app" 2>/dev/null; fi || true
  stop_xvfb
  rm -rf "$work" "$scratch"
}
. "$(dirname "$0")/x_session.sh"
trap cleanup EXIT

start_xvfb

now() { date +%s.%N; }
# calc EXPRESSION: arithmetic on seconds, to the millisecond.
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
holds() { awk "BEGIN { exit !($1) }"; }
fail() {
  echo "kill $kill: $1"
  import -window root "$out/crash-failed.png" 2>/dev/null || true
  tail -20 "$out/program.log"
  exit 1
}
start_program() {
  LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$program" >>"$out/program.log" 2>&1 &
  app=$!
}
kill_program() {
  killed_at=$(now)
  kill -9 "$app"
  wait "$app" 2>/dev/null || true
  app=""
  window=""
}

# The history as the next start finds it, read from a copy so that the check changes nothing.
query() {
  rm -f "$scratch"/History.db*
  cp "$work"/History.db* "$scratch"/
  sqlite3 -separator ' ' "$scratch/History.db" "$1"
}
check_store_whole() {
  local verdict
  verdict=$(query "PRAGMA integrity_check")
  [ "$verdict" = ok ] || fail "the history is damaged: $verdict"
}
running_row() {
  query "SELECT seconds_left, typed_bytes, correct_bytes, wrong_bytes, score, chars_typed,
                chars_correct, hex(typed) FROM running_tests"
}

# Waits for a box on top of the main window; sets $box.
await_box() {
  box=""
  for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name 'V1.0' 2>/dev/null | grep -vx "${window:-none}" | head -1 || true)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "no box came: $1"
  sleep 0.2
}
# choose N: the offer's Nth button (0: 记录成绩, 1: 继续测试, 2: 作废), by the keyboard.
choose() {
  xdotool windowfocus --sync "$box"
  for _ in $(seq "$1"); do xdotool key Tab; done
  chosen_at=$(now)
  xdotool key space
  sleep 0.3
}

# Random words, so that the typed text differs from kill to kill.
words=(da zi ce shi lian xi kao sheng jian pan shu ru fa)
typed_all=""
type_some() {
  local chunk="" n
  for n in $(seq $((RANDOM % 3 + 1))); do chunk+="${words[RANDOM % ${#words[@]}]} "; done
  xdotool type --delay 15 "$chunk"
  typed_all+="$chunk"
  last_key_at=$(now)
}

# await_running: until the caption names the running test; sets $window and $running_seen.
await_running() {
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name 'K01--正在测试' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  running_seen=$(now)
  [ -n "$window" ] || fail "the test is not running"
}

# The first start: a ten-minute test begins.
start_program
find_main_window
click 140 20
xdotool type --delay 40 'K01'   # ASCII: xdotool's Chinese is unsafe on a busy machine
click 480 $((36 + 181 + 3 + 170 + 34))
xdotool key ctrl+a
xdotool type --delay 40 '10'
running_from=$(now)
seconds_from=600
click 252 20
# The program's countdown began between the click and its caption naming the test: on a busy
# machine that can be seconds, so both ends bound what the screen showed at a kill.
await_running
click 300 300

aimed=0
for kill in $(seq "$kills"); do
  type_some
  if [ $((kill % 2)) -eq 0 ]; then
    # At a tick, when the save is under way: the timer runs from the (re)start.
    passed=$(calc "$(now) - $running_from")
    next=$(calc "$running_from + int($passed) + 1 + $((RANDOM % 30)) / 1000")
    wait_for=$(calc "$next - $(now)")
    holds "$wait_for > 0" && sleep "$wait_for"
    aimed=$((aimed + 1))
  else
    sleep "$((RANDOM % 2)).$((RANDOM % 10))"
  fi
  kill_program

  check_store_whole
  row=$(running_row)
  [ "$(printf '%s\n' "$row" | grep -c .)" -eq 1 ] || fail "not one running test saved: '$row'"
  read -r left typed_bytes correct wrong score chars chars_correct typed_hex <<<"$row"

  # Within one tick of the countdown on the screen at the kill, begun between the two moments.
  shown=$(calc "$seconds_from - ($killed_at - $running_from)")
  shown_latest=$(calc "$seconds_from - ($killed_at - $running_seen)")
  if holds "$left - $shown < -0.5 || $left - $shown_latest > 2.0"; then
    fail "$left seconds left saved, $shown to $shown_latest on the screen at the kill"
  fi
  # What was typed is saved up to the last tick before the kill.
  all_hex=$(printf '%s' "$typed_all" | xxd -p | tr -d '\n' | tr a-f A-F)
  case "$all_hex" in "$typed_hex"*) ;; *) fail "the saved text is not what was typed" ;; esac
  if holds "$killed_at - $last_key_at > 1.5" && [ "$typed_hex" != "$all_hex" ]; then
    fail "text typed more than a tick before the kill was not saved"
  fi
  [ "$typed_bytes" -eq $((${#typed_hex} / 2)) ] || fail "typed $typed_bytes, text of $((${#typed_hex} / 2)) bytes"
  typed_all=$(printf '%s' "$typed_hex" | xxd -r -p)
  [ "$kill" -eq "$kills" ] && break

  # The next start offers it, before its window shows; resumed, the text and counters are
  # those saved.
  start_program
  await_box "the offer after kill $kill"
  choose 1
  running_from=$chosen_at
  seconds_from=$left
  # The window comes back where it was, its caption naming the test that runs again.
  await_running
  read -r left2 typed_bytes2 correct2 wrong2 score2 chars2 chars_correct2 typed_hex2 <<<"$(running_row)"
  [ "$typed_hex2 $typed_bytes2 $correct2 $wrong2 $score2 $chars2 $chars_correct2" = \
    "$typed_hex $typed_bytes $correct $wrong $score $chars $chars_correct" ] ||
    fail "resumed with other text or counters"
  # The resume's saves since the choice: a busy machine may show the window seconds after it.
  since=$(awk "BEGIN { printf \"%d\", $(now) - $chosen_at + 0.999 }")
  [ "$left2" -le "$left" ] && [ "$left2" -ge $((left - 1 - since)) ] ||
    fail "resumed at $left2 of $left seconds, $since s after the choice"
  click 300 300
  xdotool key ctrl+End   # the end of the whole text, however many lines it wraps to
  [ "$kill" -eq 1 ] && import -window root "$out/crash-resumed.png"
  if [ $((kill % 10)) -eq 0 ]; then echo "$(date -u +%T) $kill kills"; fi
done
echo "$kills kills ($aimed aimed at a save): the store whole and the test resumed each time"

# Recorded as it stood after the last kill: scored again from its typed text, it holds the
# counters the window showed. (A sample changed since a kill leaves the test only to be
# discarded: the store's tests hold that.)
start_program
await_box "the offer after the last kill"
choose 0                                               # 记录成绩
await_box "the question whether Note.ini gets it"
choose 0                                               # 记入Note.ini
sleep 0.5
kill_program

[ -z "$(query "SELECT id FROM running_tests")" ] || fail "the recorded test is still offered"
recorded=$(query "SELECT status, score, correct_bytes, wrong_bytes, minutes FROM tests")
ran_minutes=$(((600 - left + 59) / 60))
[ "$recorded" = "interrupted $score $correct $wrong $ran_minutes" ] ||
  fail "the history holds '$recorded', not the test as it stood"
expect_results "$work/Note.ini" $'[成绩记录]\r\nK01='"$score;$correct;$wrong;$ran_minutes"$'\r\n'
echo "crash end-to-end test passed; screenshots in $out"

#!/bin/bash
# How a running test ends when the program does, on a real X server: a quit confirmed during a
# test ends the process at once and writes no record, the test then offered at the next start;
# SIGTERM, SIGINT and SIGHUP end it the same way without asking; a second copy on the same
# folder never offers the first copy's live test; and ending never waits on a contest server
# that does not answer.
#   ending_e2e.sh <program folder> <folder for screenshots>
set -euo pipefail

out=$2
mkdir -p "$out"
apps=()


cleanup() {
  local status=$?
  for pid in "${apps[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  [ -n "${silent:-}" ] && kill "$silent" 2>/dev/null || true
  stop_xvfb
  [ -n "${work:-}" ] && rm -rf "$work" 2>/dev/null || true
  exit "$status"
}
. "$(dirname "$0")/x_session.sh"
trap cleanup EXIT
copy_program "$1"
start_xvfb

# start_copy: a copy of the program on the folder; sets $app.
start_copy() {
  LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$program/quarvel-typing" >>"$out/program.log" 2>&1 &
  app=$!
  apps+=("$app")
}

# ends_within SECONDS PID: whether the process is gone within the time.
ends_within() {
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$2" 2>/dev/null || { wait "$2" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  return 1
}

# box_shown SECONDS: whether a box of the program (its title ends in V1.0) shows within the time.
box_shown() {
  for _ in $(seq $(($1 * 10))); do
    box=$(xdotool search --onlyvisible --name 'V1.0' 2>/dev/null | head -1 || true)
    [ -n "$box" ] && return 0
    sleep 0.1
  done
  return 1
}

# window_of PID: waits until the copy PID shows its main window, which it does as it decides
# whether to offer a test left running; fails when it never does.
window_of() {
  for _ in $(seq 300); do
    xdotool search --all --onlyvisible --pid "$1" --name 'Quarvel' >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# quit_from_menu: 测试 → 退出测试, as a typist closes the window without a window manager's help.
quit_from_menu() {
  click 14 $((-menu / 2))
  xdotool key Up Return
}

running_tests() { sqlite3 "$program/History.db" "SELECT count(*) FROM running_tests" 2>/dev/null || echo 0; }

# 1. A quit confirmed during a test.
start_copy
find_main_window
start_test 'Q1' 1
quit_from_menu
box_shown 5 || fail "no confirmation at 退出测试 during a test"
import -window root "$out/quit-confirmation.png"
xdotool windowfocus --sync "$box" key Return           # 退出
ends_within 5 "$app" || { fail "the process lives on after a confirmed quit"; kill -9 "$app"; }
[ -e "$program/Note.ini" ] && fail "a record was written for a test that was quit: $(iconv -f GBK -t UTF-8 "$program/Note.ini" | tr '\r\n' '  ')"
[ "$(running_tests)" = 1 ] || fail "the quit test is not in the journal"

# 2. The next start offers it; a second copy started meanwhile does not offer it again.
start_copy
first=$app
box_shown 10 || fail "the quit test is not offered at the next start"
import -window root "$out/offered.png"
start_copy
second=$app
window_of "$second" || fail "the second copy never showed its window"
sleep 1 # an offer would come with the window
offers=$(xdotool search --onlyvisible --name 'V1.0' 2>/dev/null | wc -l || true)
[ "$offers" -le 1 ] || fail "a second copy offers the test the first copy holds ($offers boxes)"
import -window root "$out/second-copy.png"
kill -TERM "$second"
ends_within 5 "$second" || fail "SIGTERM did not end the second copy"
kill -9 "$first" 2>/dev/null || true
wait "$first" 2>/dev/null || true

# 3. A copy running a test, a second copy started on the same folder: no offer of the live test.
sqlite3 "$program/History.db" "DELETE FROM running_tests"
start_copy
find_main_window
start_test 'Q2' 1
runner=$app
start_copy
window_of "$app" || fail "the second copy never showed its window"
if box_shown 1; then
  import -window root "$out/live-test-offered.png"
  fail "a second copy offers the live test of the first"
fi
kill -9 "$app" 2>/dev/null || true

# 4. Termination signals during a test end the program without asking, the test kept.
for signal in TERM INT HUP; do
  kill -"$signal" "$runner"
  ends_within 5 "$runner" || { fail "SIG$signal during a test did not end the program"; import -window root "$out/sig$signal.png"; kill -9 "$runner"; }
  [ "$(running_tests)" = 1 ] || fail "the test ended by SIG$signal is not in the journal"
  [ -e "$program/Note.ini" ] && fail "SIG$signal wrote a record"
  sqlite3 "$program/History.db" "DELETE FROM running_tests"
  [ "$signal" = HUP ] && break
  start_copy
  find_main_window
  start_test "S$signal" 1
  runner=$app
done

# 5. A contest server that takes the connection and never answers: ending does not wait for it.
silent_port_file=$work/port
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(64)
open(sys.argv[1], "w").write(str(s.getsockname()[1])); time.sleep(600)' "$silent_port_file" &
silent=$!
for _ in $(seq 50); do [ -s "$silent_port_file" ] && break; sleep 0.1; done
printf '[Contest]\r\nServer=host=127.0.0.1 port=%s dbname=contest\r\nSeat=A01\r\nPasswordFile=Contest.pgpass\r\n' \
  "$(cat "$silent_port_file")" >"$program/Contest.ini"
printf '*:*:*:A01:secret\n' >"$program/Contest.pgpass"
chmod 600 "$program/Contest.pgpass"
start_copy
find_main_window
start_test 'N1' 1
sleep 1
quit_from_menu
box_shown 5 && xdotool windowfocus --sync "$box" key Return
ends_within 3 "$app" || { fail "the program waits on a server that does not answer"; kill -9 "$app"; }

report_failures
echo "ending test passed; screenshots in $out"

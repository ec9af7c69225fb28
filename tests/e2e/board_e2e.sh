#!/bin/bash
# The results board on a real X server: opened on a room of four PCs' folders, as an organiser
# drops them, a line clicked, its chart opened; screenshots of the board and of the chart kept.
#   board_e2e.sh <quarvel-board> <folder for screenshots>
set -euo pipefail

board=$(readlink -f "$1")
out=$2
mkdir -p "$out"
work=$(mktemp -d)

cleanup() {
  if [ -n "${app:-}" ]; then kill -9 "$app" 2>/dev/null; wait "$app" 2>/dev/null; fi || true
  stop_xvfb
  rm -rf "$work"
}
. "$(dirname "$0")/x_session.sh"
trap cleanup EXIT

start_xvfb

# Four PCs: pc-01's results file; pc-02's history with a ten-minute test of 王五 and its
# results file with the same test (shown once); pc-03 with 李四, who typed on pc-01 too (flagged);
# pc-04's history with a voided test (not ranked).
room="$work/room"
mkdir -p "$room/pc-01" "$room/pc-02" "$room/pc-03" "$room/pc-04"
printf '[成绩记录]\r\n张三=950;1150;40;10\r\n李四=800;900;20;10\r\n' | iconv -f UTF-8 -t GBK >"$room/pc-01/Note.ini"
printf '[成绩记录]\r\n王五=3100;3500;100;10\r\n' | iconv -f UTF-8 -t GBK >"$room/pc-02/Note.ini"
printf '[成绩记录]\r\n李四=700;800;20;10\r\n' | iconv -f UTF-8 -t GBK >"$room/pc-03/Note.ini"
curve=$(seq -s, 60 60 3600)
sqlite3 "$room/pc-02/History.db" "PRAGMA application_id = 1364482384; PRAGMA user_version = 1;
CREATE TABLE tests (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, started_utc TEXT NOT NULL,
 finished_utc TEXT NOT NULL, minutes INTEGER NOT NULL, sample_digit INTEGER,
 sample_sha256 TEXT NOT NULL, typed_bytes INTEGER NOT NULL, correct_bytes INTEGER NOT NULL,
 wrong_bytes INTEGER NOT NULL, score INTEGER NOT NULL, chars_typed INTEGER NOT NULL,
 chars_correct INTEGER NOT NULL, speed REAL NOT NULL, accuracy REAL NOT NULL, host TEXT NOT NULL,
 typed_every_10s TEXT NOT NULL, status TEXT NOT NULL);
CREATE INDEX tests_by_name ON tests(name, finished_utc);
INSERT INTO tests VALUES ('e2e-1', '王五', '2026-12-16T09:00:00.000Z', '2026-12-16T09:10:00.000Z',
 10, 3, '', 3600, 3500, 100, 3100, 1800, 1750, 175.0, 0.972, 'pc-02', '$curve', 'finished');"
cp "$room/pc-02/History.db" "$room/pc-04/History.db"
sqlite3 "$room/pc-04/History.db" "UPDATE tests SET id = 'e2e-2', name = '赵六', score = 9999,
 status = 'discarded', host = 'pc-04';"

LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$board" "$room" >"$out/board.log" 2>&1 &
app=$!
window=""
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '成绩榜' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the board did not appear"; cat "$out/board.log"; exit 1; }
sleep 1
import -window root "$out/board.png"

# The first line (王五, the best score) and its chart.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + 60)) $((Y + 92)) click 1
sleep 0.3
chart_opened=""
xdotool mousemove --sync $((X + 393)) $((Y + 47)) click 1 # 本次图表
for _ in $(seq 50); do
  chart_opened=$(xdotool search --onlyvisible --name '本次图表' 2>/dev/null | head -1 || true)
  [ -n "$chart_opened" ] && break
  sleep 0.1
done
[ -n "$chart_opened" ] || { import -window root "$out/board-no-chart.png"; echo "the chart did not open"; exit 1; }
sleep 1
import -window root "$out/chart.png"
kill -0 "$app" || { echo "the board died"; exit 1; }
# The same room through the command line: 王五 once, 李四 on two PCs flagged, the voided test
# not ranked.
"$board" --export "$out/room.csv" "$room" 2>"$out/export.log" || { cat "$out/export.log"; exit 1; }
[ "$(grep -c '王五' "$out/room.csv")" = 1 ] || { echo "王五 not shown once"; cat "$out/room.csv"; exit 1; }
[ "$(grep '李四' "$out/room.csv" | grep -c '重名')" = 2 ] || { echo "李四 not flagged"; cat "$out/room.csv"; exit 1; }
! grep -q '赵六' "$out/room.csv" || { echo "a voided test ranked"; exit 1; }
echo "board end-to-end test passed; screenshots in $out"

#!/bin/bash
# The organiser's guide (docs/contest.md) followed step by step on a Debian cluster of its own,
# made and dropped with Debian's tools: the server's settings and certificate, the organiser
# and the database, the set-up from a seat list, one PC sending a test over an encrypted
# connection, the board's export of it, and a contest round run with the commands of the guide's
# "Running a round" as they are written there (read out of the guide, so that the two cannot
# part): a roster, two PCs, one of them late, an extension, the list, an early end, the round's
# results on the board and on the server. The room's network is the loopback address here,
# the server listens there only, on a free port (-p), with connections for a test's few seats.
# Only as root on Debian's PostgreSQL 15 (pg_createcluster); skipped elsewhere.
#   contest_guide_test.sh <quarvel-board> <hall_simulated_pc>
set -euo pipefail

board=$(readlink -f "$1")
pc_program=$(readlink -f "$2")
if [ "$(id -u)" != 0 ] || ! command -v pg_createcluster >/dev/null; then
  echo "needs root and Debian's pg_createcluster: skipped"
  exit 77
fi
cluster="quarvelguide$$"
work=$(mktemp -d)
guide="$(dirname "$(readlink -f "$0")")/../../docs/contest.md"
pc=""
round_pcs=()
made_certificate=""
cleanup() {
  if [ -n "$pc" ]; then kill -9 "$pc" 2>/dev/null; wait "$pc" 2>/dev/null; fi || true
  for p in "${round_pcs[@]}"; do kill -9 "$p" 2>/dev/null; wait "$p" 2>/dev/null || true; done
  pg_dropcluster --stop 15 "$cluster" >/dev/null 2>&1 || true
  # The machine is left as it was found: a certificate made here goes again.
  if [ -n "$made_certificate" ]; then
    find /etc/ssl/certs -maxdepth 1 -lname ssl-cert-snakeoil.pem -delete
    rm -f /etc/ssl/certs/ssl-cert-snakeoil.pem /etc/ssl/private/ssl-cert-snakeoil.key
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$1"; exit 1; }
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
conf=/etc/postgresql/15/$cluster

# 1. The server.
pg_createcluster 15 "$cluster" -p "$port" >"$work/createcluster.log" 2>&1 ||
  { cat "$work/createcluster.log"; fail "pg_createcluster failed"; }
if [ ! -f /etc/ssl/certs/ssl-cert-snakeoil.pem ]; then
  made_certificate=yes
  make-ssl-cert generate-default-snakeoil
fi
adduser postgres ssl-cert >/dev/null 2>&1
cat >>"$conf/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
max_connections = 40
superuser_reserved_connections = 3
authentication_timeout = 5s
password_encryption = scram-sha-256
ssl = on
ssl_cert_file = '/etc/ssl/certs/ssl-cert-snakeoil.pem'
ssl_key_file = '/etc/ssl/private/ssl-cert-snakeoil.key'
CONF
{
  echo "hostssl contest all           127.0.0.1/32 scram-sha-256"
  echo "host    contest all           127.0.0.1/32 scram-sha-256"
  echo "host    all     +quarvel_seat all          reject"
  echo "local   all     +quarvel_seat              reject"
  cat "$conf/pg_hba.conf"
} >"$work/pg_hba.conf"
cp "$work/pg_hba.conf" "$conf/pg_hba.conf"
pg_ctlcluster 15 "$cluster" restart || fail "the server did not start with the guide's settings"
# --pwprompt asks twice; without a terminal it reads the answers from its input.
printf 'organiser-pass\norganiser-pass\n' |
  runuser -u postgres -- createuser -p "$port" --createrole --pwprompt organiser >/dev/null 2>&1
runuser -u postgres -- createdb -p "$port" --owner organiser contest

# 2. The seats, the organiser's password in the organiser's own password file.
export HOME="$work/organiser"
mkdir -p "$HOME"
echo "127.0.0.1:$port:contest:organiser:organiser-pass" >>~/.pgpass
chmod 600 ~/.pgpass
printf 'A01\nA02\nA03   # by the window\n' >"$work/seats.txt"
organiser="host=127.0.0.1 port=$port dbname=contest user=organiser"
(cd "$work" && "$board" --hall-setup "$organiser" --seats seats.txt --out hall-files \
  --pc-server "host=127.0.0.1 port=$port dbname=contest sslmode=require" \
  --since 2026-01-01T00:00:00Z) >"$work/setup.log" 2>&1 ||
  { cat "$work/setup.log"; fail "the set-up failed"; }

# 3. A PC: its two files in its program folder, the password file its own and no one else's.
mkdir -p "$work/pc"
cp "$work/hall-files/A01/Contest.ini" "$work/hall-files/A01/Contest.pgpass" "$work/pc/"
chmod 600 "$work/pc/Contest.pgpass"
"$pc_program" "$work/pc/" 1 &
pc=$!

# 4. The board: the PC's test, from the hall, in the export.
for _ in $(seq 1 60); do
  "$board" --hall "$organiser" --export "$work/hall.csv" >"$work/export.log" 2>&1 || true
  grep -q "大厅 A01" "$work/hall.csv" 2>/dev/null && break
  sleep 0.5
done
grep -q "大厅 A01" "$work/hall.csv" || { cat "$work/export.log"; fail "the PC's test is not on the board"; }
# The seat's login went encrypted, and reaches no other database of the server.
runuser -u postgres -- psql -p "$port" -d contest -Atc \
  "SELECT count(*) FROM pg_stat_ssl s JOIN pg_stat_activity a USING (pid) WHERE a.usename = 'A01' AND s.ssl" |
  grep -qx 1 || fail "the seat's connection is not encrypted"
if PGPASSFILE="$work/pc/Contest.pgpass" psql "host=127.0.0.1 port=$port dbname=postgres user=A01" \
  -c "SELECT 1" >/dev/null 2>&1; then
  fail "a seat's login reached the postgres database"
fi

# A second board account, in the organiser's group.
printf 'board2-pass\nboard2-pass\n' | runuser -u postgres -- createuser -p "$port" --pwprompt board2 >/dev/null 2>&1
runuser -u postgres -- psql -p "$port" -d contest -qc 'GRANT quarvel_organiser TO board2'
echo "127.0.0.1:$port:contest:board2:board2-pass" >>~/.pgpass
"$board" --hall "host=127.0.0.1 port=$port dbname=contest user=board2" --export "$work/board2.csv" \
  >"$work/board2.log" 2>&1 || { cat "$work/board2.log"; fail "the second board account cannot read"; }
grep -q "大厅 A01" "$work/board2.csv" || fail "the second board account sees no results"
kill -9 "$pc"
wait "$pc" 2>/dev/null || true
pc=""

# 5. Running a round. The section's code blocks, a line each (a command's continued lines
# joined): the set-up, the roster's lines and the round commands, as an organiser types them.
mapfile -t guide_lines < <(awk '/^## 5\. Running a round/ { on = 1; next } /^## / { on = 0 }
  on && /^    / { sub(/^    /, ""); line = joined ? line " " $0 : $0
    if (line ~ /\\$/) { sub(/ *\\$/, "", line); joined = 1; next }
    joined = 0; gsub(/  +/, " ", line); print line }' "$guide")
# The guide's example values, and what stands for them here.
round_start="" # set just before the round is made
round_id=""
# The guide's line that starts with $1, run in the organiser's folder on this hall.
guide_step() {
  local line="" candidate
  for candidate in "${guide_lines[@]}"; do
    if [[ "$candidate" == "$1"* ]]; then line=$candidate; break; fi
  done
  [ -n "$line" ] || fail "the guide has no \"$1\" in Running a round"
  line=${line//host=10.0.0.5 dbname=contest user=organiser/$organiser}
  line=${line//2026-12-17T09:00:00Z/$round_start}
  line=${line//--minutes 10/--minutes 1} # a round as short as a test can be
  line=${line//b3f1c2d4-5e6f-4a7b-8c9d-0e1f2a3b4c5d/$round_id}
  line="\"\$board\"${line#quarvel-board}"
  (cd "$work" && eval "$line")
}
# The hall as a program without rounds left it (what hall_fixture.cpp's withoutRounds does):
# the round commands send the organiser to the set-up, and the set-up again migrates it, the
# seats, their passwords and their results kept.
runuser -u postgres -- psql -p "$port" -d contest -qv ON_ERROR_STOP=1 <<'SQL'
DROP TABLE quarvel_hall.live_progress, quarvel_hall.live_tests;
DROP FUNCTION quarvel_hall.judge_live_start, quarvel_hall.judge_live_progress;
DROP TRIGGER judge_result ON quarvel_hall.results;
DROP FUNCTION quarvel_hall.judge_result;
DROP INDEX quarvel_hall.results_by_seat_arrival, quarvel_hall.results_by_round;
DROP TABLE quarvel_hall.round_progress, quarvel_hall.round_starts, quarvel_hall.round_roster,
  quarvel_hall.round_samples, quarvel_hall.rounds;
DROP FUNCTION quarvel_hall.judge_start, quarvel_hall.stamp_progress, quarvel_hall.announce_round,
  quarvel_hall.announce_progress, quarvel_hall.round_sample_at_start, quarvel_hall.seat_round_end,
  quarvel_hall.judge_progress;
ALTER TABLE quarvel_hall.results DROP COLUMN round_id, DROP COLUMN start_lateness_ms;
UPDATE quarvel_hall.schema_version SET version = 4;
SQL
if guide_step "quarvel-board round list" >"$work/old-hall.log" 2>&1 ||
  ! grep -q "请组织者先用 quarvel-board --hall-setup 更新比赛" "$work/old-hall.log"; then
  cat "$work/old-hall.log"
  fail "round list on an older hall does not send the organiser to the set-up"
fi
guide_step "quarvel-board --hall-setup" >"$work/setup2.log" 2>&1 ||
  { cat "$work/setup2.log"; fail "the set-up again failed"; }
grep -q "0 个新密码, 3 个沿用原密码" "$work/setup2.log" ||
  { cat "$work/setup2.log"; fail "the set-up again did not keep the seats' passwords"; }
# The roster, as the guide writes it.
printf '%s\r\n' "${guide_lines[@]}" | grep -E '^(座位,|[A-Z][0-9]+,)' >"$work/roster.csv" ||
  fail "the guide has no roster"
grep -q '^A02,' "$work/roster.csv" || fail "the guide's roster has no A02"
# The sample, code page 936 as a Chinese editor saves it, and beside it for the export's check.
printf '%s%s\r\n' '春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。床前明月光，疑是地上霜。举头望明月，低头思故乡。' \
  '白日依山尽，黄河入海流。欲穷千里目，更上一层楼。红豆生南国，春来发几枝。愿君多采撷，此物最相思。' |
  iconv -f UTF-8 -t CP936 >"$work/round1.txt"
mkdir -p "$work/round-samples"
cp "$work/round1.txt" "$work/round-samples/"
mkdir -p "$work/pc2"
cp "$work/hall-files/A02/Contest.ini" "$work/hall-files/A02/Contest.pgpass" "$work/pc2/"
chmod 600 "$work/pc2/Contest.pgpass"
# A01 waits for the round before it is made; A02 comes three seconds after its start. The
# start is set here, a few seconds ahead of the round's making: the steps before it take as
# long as the machine makes them (a sanitizer's build, a busy machine), and A01 would start late.
round_start=$(date -u -d "@$(($(date +%s) + 10))" +%Y-%m-%dT%H:%M:%SZ)
"$pc_program" "$work/pc/" round >"$work/pc-round.log" 2>&1 &
round_pcs+=($!)
guide_step "quarvel-board round create" >"$work/create.log" 2>&1 ||
  { cat "$work/create.log"; fail "the round was not created"; }
round_id=$(head -n 1 "$work/create.log")
[[ "$round_id" =~ ^[0-9a-f-]{36}$ ]] || { cat "$work/create.log"; fail "round create printed no id first"; }
grep -q "名单上 2 个座位参加" "$work/create.log" || { cat "$work/create.log"; fail "the roster was not taken"; }
wait_s=$(($(date -u -d "$round_start" +%s) + 3 - $(date +%s)))
[ "$wait_s" -le 0 ] || sleep "$wait_s"
"$pc_program" "$work/pc2/" round >"$work/pc2-round.log" 2>&1 &
round_pcs+=($!)
guide_step "quarvel-board round extend" >"$work/extend.log" 2>&1 ||
  { cat "$work/extend.log"; fail "the round was not extended"; }
guide_step "quarvel-board round list" >"$work/list.log" 2>&1 || { cat "$work/list.log"; fail "round list failed"; }
grep -qP "^$round_id\t${round_start%Z}\\.000Z\t6\t进行中\t有\t初赛 第一轮$" "$work/list.log" ||
  { cat "$work/list.log"; fail "round list does not show the round running with its 6 minutes"; }
# Both seats stream their progress while they type; then the round ends early.
organiser_sql() { psql "$organiser" -Atc "$1"; }
for _ in $(seq 1 40); do
  [ "$(organiser_sql "SELECT count(*) FROM quarvel_hall.round_progress
        WHERE round_id = '$round_id' AND typed_bytes > 10")" = 2 ] && break
  sleep 0.5
done
[ "$(organiser_sql "SELECT count(*) FROM quarvel_hall.round_progress WHERE round_id = '$round_id'")" = 2 ] ||
  fail "the seats' progress did not reach the server"
# What a typing PC holds of the server's connections, for the guide's max_connections: its
# sender and its round watcher, no more.
seat_connections() {
  organiser_sql "SELECT string_agg(usename || ':' || n, ',' ORDER BY usename) FROM
    (SELECT usename, count(*) n FROM pg_stat_activity WHERE usename IN ('A01', 'A02')
     GROUP BY usename) c"
}
for _ in $(seq 1 40); do
  [ "$(seat_connections)" = "A01:2,A02:2" ] && break
  sleep 0.5
done
[ "$(seat_connections)" = "A01:2,A02:2" ] ||
  fail "a typing PC holds other than 2 connections: $(seat_connections)"
# The server goes down mid-round and comes back: the PCs type on and report again.
typed_before=$(organiser_sql "SELECT sum(typed_bytes) FROM quarvel_hall.round_progress
    WHERE round_id = '$round_id'")
pg_ctlcluster 15 "$cluster" stop -m immediate
sleep 3
pg_ctlcluster 15 "$cluster" start
for _ in $(seq 1 60); do
  typed_now=$(organiser_sql "SELECT sum(typed_bytes) FROM quarvel_hall.round_progress
      WHERE round_id = '$round_id'" 2>/dev/null || echo 0)
  [ "${typed_now:-0}" -gt $((typed_before + 20)) ] && break
  sleep 0.5
done
[ "${typed_now:-0}" -gt $((typed_before + 20)) ] || fail "the PCs did not report again after the restart"
guide_step "quarvel-board round end" >"$work/end.log" 2>&1 || { cat "$work/end.log"; fail "the round did not end"; }
guide_step "quarvel-board round list" >"$work/list.log" 2>&1 || fail "round list failed"
grep -qP "^$round_id\t.*\t提前结束\t有\t" "$work/list.log" ||
  { cat "$work/list.log"; fail "round list does not show the round ended early"; }
# The round's results: each seat's test under the roster's name, checked against the sample.
for _ in $(seq 1 40); do
  guide_step "quarvel-board --hall \"" >"$work/round-export.log" 2>&1 || true
  grep -q "王小明" "$work/round1.csv" 2>/dev/null && grep -q "李晓红" "$work/round1.csv" && break
  sleep 0.5
done
head -n 1 "$work/round1.csv" | grep -q "初赛 第一轮" ||
  { cat "$work/round-export.log" "$work/round1.csv"; fail "the round's export is not headed with its title"; }
for typist in "王小明.*大厅 A01" "李晓红.*大厅 A02"; do
  grep -q "$typist.*已核对" "$work/round1.csv" ||
    { cat "$work/round-export.log" "$work/round1.csv"; fail "no checked result of $typist on the board"; }
done
organiser_sql "SELECT seat, name, start_lateness_ms >= 3000 FROM quarvel_hall.results
    WHERE round_id = '$round_id' ORDER BY seat" >"$work/round-results.txt"
printf 'A01|王小明|f\nA02|李晓红|t\n' | cmp -s - "$work/round-results.txt" ||
  { cat "$work/round-results.txt"; fail "the server's results of the round are not each seat's once, A02 late"; }
# 70 connections that ask for a seat's login and never give its password, from a program that
# keeps them open: the server gives their slots back after authentication_timeout, and the
# organiser logs in while they are still open.
for p in "${round_pcs[@]}"; do kill -9 "$p" 2>/dev/null; wait "$p" 2>/dev/null || true; done
round_pcs=()
python3 - "$port" >"$work/flood.log" 2>&1 <<'PY' &
import socket, struct, sys, time
port = int(sys.argv[1])
def startup():
    body = struct.pack("!i", 196608) + b"user\0A02\0database\0contest\0\0"
    return struct.pack("!i", len(body) + 4) + body
held = []
for _ in range(70):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(startup())
    held.append(s)
asked = 0
for s in held:
    s.settimeout(5)
    try:
        asked += s.recv(1)[:1] == b"R"  # a password asked for: the slot is held
    except OSError:
        pass
print("held", asked, flush=True)
time.sleep(60)
PY
round_pcs+=($!)
for _ in $(seq 1 100); do grep -q "^held" "$work/flood.log" && break; sleep 0.1; done
held=$(sed -n 's/^held //p' "$work/flood.log")
[ "${held:-0}" -ge 30 ] || { cat "$work/flood.log"; fail "the flood did not fill the server"; }
logged_in=""
for _ in $(seq 1 40); do
  if psql "$organiser" -Atc "SELECT 1" >/dev/null 2>&1; then logged_in=yes; break; fi
  sleep 0.5
done
[ -n "$logged_in" ] || fail "the organiser cannot log in during a flood of connections that never log in"
kill -0 "${round_pcs[0]}" 2>/dev/null || fail "the flood was over before the organiser logged in"
echo "the guide's steps hold"

#!/bin/bash
# The organiser's guide (docs/contest.md) followed step by step on a Debian cluster of its own,
# made and dropped with Debian's tools: the server's settings and certificate, the organiser
# and the database, the set-up from a seat list, one PC sending a test over an encrypted
# connection, and the board's export of it. The room's network is the loopback address here,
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
pc=""
made_certificate=""
cleanup() {
  if [ -n "$pc" ]; then kill -9 "$pc" 2>/dev/null; wait "$pc" 2>/dev/null; fi || true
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
echo "the guide's steps hold"

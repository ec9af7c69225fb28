#!/bin/bash
# The hall's Windows tests under Wine against a PostgreSQL 15 server of their own on this
# machine: seats reach it over TCP with TLS only (hostssl), by SCRAM, and check its certificate
# against the one the test made (verify-ca). The organiser logs in over TLS with a password.
#   windows_hall_test.sh <command that runs the Windows tests> [arguments...]
# Wine is run in a Chinese locale, so that its ANSI code page is 936 as a Chinese PC's is.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../e2e/pg_server.sh"
work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  local status=$?
  stop_pg "$work/pg"
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
start_pg "$work/pg" 40
data=$work/pg/data

# A certificate of the server's own, signed by itself: the seats' root certificate.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=quarvel-test-hall \
  -keyout "$data/server.key" -out "$data/server.crt" >"$work/openssl.log" 2>&1 ||
  { cat "$work/openssl.log"; exit 1; }
cp "$data/server.crt" "$work/root.crt"
chmod 600 "$data/server.key"
[ "$(id -u)" = 0 ] && chown 65534:65534 "$data/server.key" "$data/server.crt"
cat >>"$data/postgresql.conf" <<CONF
ssl = on
ssl_cert_file = 'server.crt'
ssl_key_file = 'server.key'
CONF
sed -i 's/^host all all 127.0.0.1\/32 scram-sha-256$/hostssl all all 127.0.0.1\/32 scram-sha-256/' \
  "$data/pg_hba.conf"
grep -q '^hostssl all all' "$data/pg_hba.conf"
"${as_pg[@]}" "$pg_bin/pg_ctl" -D "$data" -l "$work/pg/server.log" -w -t 60 restart >/dev/null ||
  { cat "$work/pg/server.log"; exit 1; }

organiser_password=$(openssl rand -hex 16)
"${as_pg[@]}" "$pg_bin/psql" -X -q -h "$work/pg" -p "$pg_port" -U postgres -d postgres \
  -v ON_ERROR_STOP=1 -c "CREATE DATABASE hall" \
  -c "ALTER ROLE postgres PASSWORD '$organiser_password'"

export QUARVEL_TEST_ORGANISER="host=127.0.0.1 port=$pg_port dbname=hall user=postgres password=$organiser_password sslmode=require"
export QUARVEL_TEST_SERVER="host=127.0.0.1 port=$pg_port dbname=hall"
# Wine's drive Z: is the machine's root.
export QUARVEL_TEST_ROOT_CERT="Z:$work/root.crt"
# The seats' folders: Wine's own temporary folder may not be there in a fresh prefix.
mkdir "$work/pcs" "$work/locale"
export QUARVEL_TEST_FOLDER="Z:$work/pcs"
# The locale of the test's own: a machine without zh_CN.UTF-8 generated would give Wine no
# encoding for file names, and every folder named in Chinese would be "not found".
localedef -i zh_CN -f UTF-8 "$work/locale/zh_CN.UTF-8" >"$work/localedef.log" 2>&1 ||
  { cat "$work/localedef.log"; exit 1; }
LOCPATH=$work/locale LC_ALL=zh_CN.UTF-8 "$@"

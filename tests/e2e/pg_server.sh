# A PostgreSQL 15 server of a script's own, as the hall's tests start it: run as nobody when
# the script runs as root (the server refuses root), the organiser its superuser on the local
# socket without a password, the seats by password, on TCP only to the databases of a hall.
# Sourced; QUARVEL_PG_BIN names another server's programs.
#   start_pg FOLDER MAX_CONNECTIONS   the server's files in FOLDER (made, given to nobody);
#                                     sets $pg_port, $as_pg and $pg_bin, or ends the script
#   stop_pg FOLDER                    the server stopped at once, as a power cut would
pg_bin=${QUARVEL_PG_BIN:-/usr/lib/postgresql/15/bin}
as_pg=()

start_pg() {
  local folder=$1
  mkdir -p "$folder"
  if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$folder"
    as_pg=(runuser -u nobody --)
  fi
  pg_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "${as_pg[@]}" "$pg_bin/initdb" -D "$folder/data" -U postgres -A trust -E UTF8 \
    --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log"; exit 1; }
  cat >>"$folder/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $pg_port
unix_socket_directories = '$folder'
max_connections = $2
shared_buffers = 64MB
fsync = off
CONF
  cat >"$folder/data/pg_hba.conf" <<HBA
local all postgres trust
local postgres,template1 +quarvel_seat reject
host postgres,template1 +quarvel_seat 127.0.0.1/32 reject
local all all scram-sha-256
host all all 127.0.0.1/32 scram-sha-256
HBA
  "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 start \
    >/dev/null || { cat "$folder/server.log"; exit 1; }
}

stop_pg() {
  [ -d "$1/data" ] || return 0
  "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$1/data" -m immediate stop >/dev/null 2>&1 || true
}

#!/bin/bash
# A contest round in a hall of simulated PCs (500 unless told) and three real typing windows on
# Xvfb, all on this machine beside the hall's PostgreSQL server: each seat's start after the
# round's on the server's clock, as the server recorded it (round_starts.lateness_ms), for the
# simulated PCs and for the windows apart; then every seat's result, counted on the server.
# A benchmark, run by hand: it takes the machine for about three minutes.
#   bench/round_hall.sh <program folder> <hall_simulated_pc> [PCs [folder for the screenshot]]
set -euo pipefail

program=$(readlink -f "$1")
simulated_pc=$(readlink -f "$2")
pcs=${3:-500}
mkdir -p "${4:-.}"
shots=$(readlink -f "${4:-.}")
work=$(mktemp -d)
out=$work # the X server's files
pids=()

cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  stop_xvfb
  stop_pg "$work/pg"
  rm -rf "$work"
  exit "$status"
}
. "$(dirname "$0")/../tests/e2e/x_session.sh"
. "$(dirname "$0")/../tests/e2e/pg_server.sh"
trap cleanup EXIT
ulimit -n "$(ulimit -Hn)"

# The server: two connections a PC and some to spare.
chmod 711 "$work" # the server runs as nobody when this runs as root
start_pg "$work/pg" $((2 * pcs + 100))
port=$pg_port
organiser="host=$work/pg port=$port dbname=contest user=postgres"
psql "host=$work/pg port=$port dbname=postgres user=postgres" -qc 'CREATE DATABASE contest'
ask() { psql "$organiser" -Atc "$1"; }
# wait_for_count SQL COUNT TRIES PAUSE: until the server's count reaches COUNT, or TRIES are up.
wait_for_count() {
  for _ in $(seq "$3"); do
    [ "$(ask "$1")" -ge "$2" ] && return
    sleep "$4"
  done
}

# The seats: the three windows' and the simulated PCs', every one on the roster.
windows=(A01 A02 A03)
{
  printf '%s\n' "${windows[@]}"
  for i in $(seq -f 'S%04g' 1 "$pcs"); do echo "$i"; done
} >"$work/seats.txt"
"$program/quarvel-board" --hall-setup "$organiser" --seats "$work/seats.txt" \
  --out "$work/hall-files" --pc-server "host=127.0.0.1 port=$port dbname=contest" \
  >"$work/hall-setup.log" 2>&1 || { cat "$work/hall-setup.log"; exit 1; }
{
  echo '座位,姓名,组别'
  while read -r seat; do echo "$seat,考生$seat,"; done <"$work/seats.txt"
} >"$work/roster.csv"
# folder_of SEAT: a folder with the seat's two files (and the program itself for a window).
folder_of() {
  mkdir -p "$work/pc/$1"
  cp "$work/hall-files/$1/Contest.ini" "$work/hall-files/$1/Contest.pgpass" "$work/pc/$1/"
  # xdotool types through XTEST: scored and flagged, not refused as a program's keys.
  printf 'KeyboardOnly=0\n' >>"$work/pc/$1/Contest.ini"
  chmod 600 "$work/pc/$1/Contest.pgpass"
}
mkdir -p "$work/pc"
for seat in "${windows[@]}"; do
  cp -r "$program" "$work/pc/$seat"
  rm -f "$work/pc/$seat/Note.ini" "$work/pc/$seat"/History.db*
  folder_of "$seat"
done

# The windows, side by side; then the simulated PCs, each a process as a PC is.
start_xvfb 1960x1000x24
for seat in "${windows[@]}"; do
  LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$work/pc/$seat/quarvel-typing" >"$work/$seat.log" 2>&1 &
  pids+=($!)
done
for seat in $(seq -f 'S%04g' 1 "$pcs"); do
  folder_of "$seat"
  "$simulated_pc" "$work/pc/$seat/" round >"$work/pc/$seat/pc.log" 2>&1 &
  pids+=($!)
done
# Every seat's two connections (its rounds' watcher and its results' sender) in the hall.
connected="SELECT count(DISTINCT usename) FROM pg_stat_activity WHERE usename <> 'postgres'"
wait_for_count "$connected" $((pcs + ${#windows[@]})) 240 0.5
echo "seats connected: $(ask "$connected") of $((pcs + ${#windows[@]}))"

# The round: one minute, starting 20 s ahead on the server's clock.
sample=$work/round.txt
printf '%s' $'ni hao shi jie jin tian kai shi bi sai\r\n一轮比赛，全场同时开始。\r\n' |
  iconv -f UTF-8 -t GBK >"$sample"
starts_at=$(ask "SELECT (extract(epoch FROM clock_timestamp()) + 20)::bigint")
"$program/quarvel-board" round create --title '全场' --sample "$sample" --minutes 1 \
  --start "$(date -u -d "@$starts_at" +%Y-%m-%dT%H:%M:%SZ)" --roster "$work/roster.csv" \
  --hall "$organiser" >"$work/round-create.log" 2>&1 || { cat "$work/round-create.log"; exit 1; }
round=$(head -1 "$work/round-create.log")
sleep $((starts_at - $(date +%s) + 10))
import -window root "$shots/round-hall.png" 2>/dev/null || true

# lateness WHERE: count, p50, p99 and the worst of the starts the server recorded.
lateness() {
  ask "SELECT count(*) || ' starts: p50 ' || coalesce(percentile_disc(0.5) WITHIN GROUP
         (ORDER BY lateness_ms), 0) || ' ms, p99 ' || coalesce(percentile_disc(0.99) WITHIN GROUP
         (ORDER BY lateness_ms), 0) || ' ms, worst ' || coalesce(max(lateness_ms), 0) || ' ms'
       FROM quarvel_hall.round_starts WHERE round_id = '$round' AND $1"
}
echo "simulated PCs: $(lateness "seat LIKE 'S%'")"
echo "windows:       $(lateness "seat LIKE 'A%'")"
echo "windows each:  $(ask "SELECT string_agg(seat || ' ' || lateness_ms || ' ms', ', ' ORDER BY seat)
  FROM quarvel_hall.round_starts WHERE round_id = '$round' AND seat LIKE 'A%'")"

# The minute out, and every seat's result on the server.
results="SELECT count(*) FROM quarvel_hall.results WHERE round_id = '$round'"
wait_for_count "$results" $((pcs + ${#windows[@]})) 120 1
echo "results of the round on the server: $(ask "$results") of $((pcs + ${#windows[@]}))"

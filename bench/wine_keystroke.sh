#!/bin/bash
# A keystroke's cost in the Windows program under Wine beside the Linux program, in one run on
# one X server, measured as bench/x_keystroke.sh measures the Linux window: a test running,
# keys sent by xdotool at 1 ms a key, and the CPU time (user + system, from /proc) read before
# and after a burst of keys at each typed length. Under Wine a key also costs the Wine server
# (every window message passes it), so that is counted with the program. Also the start-up:
# from the process start to the first visible window, the median of five starts each.
#   wine_keystroke.sh <Linux program> <Windows program .exe> <Wine prefix folder> [typed lengths...]
# Prints per length the CPU ms per key of each program and their ratio.
set -euo pipefail

linux=$(readlink -f "$1")
windows=$(readlink -f "$2")
prefix_folder=$3
shift 3
[ $# -gt 0 ] || set -- 0 5000
lengths=("$@")
burst=400
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../tests/e2e/wine_session.sh"
. "$here/keystroke_typing.sh"
use_wine_prefix "$prefix_folder"

out=$(mktemp -d)
line="The quick brown fox jumps over the lazy dog while the typist keeps a steady pace"
for kind in linux windows; do
  mkdir -p "$out/$kind/Text"
  cp "$(dirname "$linux")/zvNote.txt" "$out/$kind/"
  write_sample "$out/$kind/Text/Text0.txt" "$line"
done
cp "$linux" "$out/linux/"
cp "$windows" "$out/windows/"

cleanup() {
  if [ -n "${app:-}" ]; then kill -9 "$app" 2>/dev/null; wait "$app" 2>/dev/null; fi || true
  "$wineserver" -k 2>/dev/null || true
  stop_xvfb
  rm -rf "$out"
}
. "$here/../tests/e2e/x_session.sh"
trap cleanup EXIT
start_xvfb
# The Wine server of this prefix, started before the first measurement and kept for all.
"$wineserver" -p
server=$(for p in $(pgrep -x wineserver64; pgrep -x wineserver); do
  tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && echo "$p"
done | head -1)

launch() {
  if [ "$1" = linux ]; then
    LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$out/linux/quarvel-typing" >>"$out/program.log" 2>&1 &
  else
    "$wine" "$out/windows/quarvel-typing.exe" >>"$out/program.log" 2>&1 &
  fi
  app=$!
}
stop() {
  kill -9 "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
  sleep 0.5
}
# Milliseconds from the process start to its first visible window.
first_window_ms() {
  local started
  started=$(date +%s%N)
  launch "$1"
  while ! xdotool search --onlyvisible --name 'Quarvel' >/dev/null 2>&1; do sleep 0.02; done
  echo $(( ($(date +%s%N) - started) / 1000000 ))
  stop
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

cpu_ticks() {
  local sum
  sum=$(awk '{print $14 + $15}' "/proc/$app/stat")
  [ "$kind" = windows ] && [ -n "$server" ] && sum=$((sum + $(awk '{print $14 + $15}' "/proc/$server/stat")))
  echo "$sum"
}

declare -A perkey startup
for kind in linux windows; do
  startup[$kind]=$(for _ in 1 2 3 4 5; do first_window_ms "$kind"; done | median)
  launch "$kind"
  find_main_window
  start_test bench 600
  click 300 300
  typed=0
  for length in "${lengths[@]}"; do
    measure_burst "$length" "$line" "$line"
    perkey[$kind,$length]=$per_key
  done
  stop
done

for length in "${lengths[@]}"; do
  awk -v t="$length" -v l="${perkey[linux,$length]}" -v w="${perkey[windows,$length]}" \
    'BEGIN { printf "typed %6d  cpu per key: linux %.2f ms, windows under wine %.2f ms (%.1f x)\n", t, l, w, (l > 0 ? w / l : 0) }'
done
echo "first window: linux ${startup[linux]} ms, windows under wine ${startup[windows]} ms (median of 5)"

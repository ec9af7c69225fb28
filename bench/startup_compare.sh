#!/bin/bash
# Start-up beside the toolkit's floor, measured the same way in one run on a real X server:
# nine interleaved starts of each program, from the process start to its first visible
# window, and the peak resident size (VmHWM) a second later. Prints each program's median and
# its ratio to the bare Qt window.
#   startup_compare.sh <build folder> [runs]
# TIPP10 (Debian's tipp10) joins the comparison where it is installed.
set -euo pipefail

build=$(readlink -f "$1")
runs=${2:-9}
out=$(mktemp -d)
cleanup() {
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null || true
  stop_xvfb
  rm -rf "$out"
}
. "$(dirname "$0")/../tests/e2e/x_session.sh"
trap cleanup EXIT
start_xvfb

# The bare window again, showing the program's notice: the glyphs of that much Chinese text are
# a cost of their own, which this start tells apart from the rest of the program's.
iconv -f GB18030 -t UTF-8 "$build/program/zvNote.txt" >"$out/notice.txt"
declare -A command=(
  [bare]="$build/bench/bare_window"
  [notice]="$build/bench/bare_window $out/notice.txt"
  [songti]="$build/bench/bare_window --songti $out/notice.txt"
  [quarvel]="$build/program/quarvel-typing"
)
# songti: the notice in the program window's fonts, the floor of its memory where the default
# CJK font is another.
names=(bare notice songti quarvel)
if command -v tipp10 >/dev/null; then
  command[tipp10]=$(command -v tipp10)
  names+=(tipp10)
fi

# start NAME: one start; appends "milliseconds kilobytes" to $out/NAME.
start() {
  local begin end window
  begin=$(date +%s%N)
  LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb ${command[$1]} >"$out/$1.log" 2>&1 &
  pid=$!
  window=""
  while [ -z "$window" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "$1 ended before its window showed:"; cat "$out/$1.log"; exit 1; }
    # A pause between looks, so that the looks never crowd the program off the X server.
    sleep 0.005
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
  done
  end=$(date +%s%N)
  sleep 1
  echo "$(( (end - begin) / 1000000 )) $(awk '/VmHWM/ {print $2}' "/proc/$pid/status")" >>"$out/$1"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
}

for _ in $(seq "$runs"); do
  for name in "${names[@]}"; do start "$name"; done
done

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
bare_ms=$(cut -d' ' -f1 "$out/bare" | median)
bare_kb=$(cut -d' ' -f2 "$out/bare" | median)
for name in "${names[@]}"; do
  ms=$(cut -d' ' -f1 "$out/$name" | median)
  kb=$(cut -d' ' -f2 "$out/$name" | median)
  awk -v n="$name" -v ms="$ms" -v kb="$kb" -v bms="$bare_ms" -v bkb="$bare_kb" 'BEGIN {
    printf "%-8s start %4d ms (%.2f x)   peak RSS %5.1f MB (%+.1f MB)\n", n, ms, ms / bms, kb / 1024, (kb - bkb) / 1024 }'
done

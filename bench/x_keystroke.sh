#!/bin/bash
# The program's own CPU per keystroke on a real X server: the program started in Xvfb, a test
# running, keys sent by xdotool at 1 ms a key, and the process's CPU time (user + system, from
# /proc) read before and after a burst of keys at each typed length.
#   x_keystroke.sh <program> [typed lengths...]     (default lengths: 0 20000 40000)
# X_KEYSTROKE_LINE gives the line typed up to each length (default English prose), and
# X_KEYSTROKE_BURST the line of the measured keys (default the same). xdotool types a character
# beyond the keyboard by remapping a key for it, and the program then reloads its keymap: a
# cost of the remapping, not of the keystroke, so Chinese is best typed up to a length and the
# burst measured in ASCII.
# Prints one line per length: characters typed so far, keys in the burst, CPU ms per key.
set -euo pipefail

program=$(readlink -f "$1")
shift
[ $# -gt 0 ] || set -- 0 20000 40000
lengths=("$@")
burst=400

. "$(dirname "$0")/keystroke_typing.sh"

out=$(mktemp -d)
folder=$out/program
mkdir -p "$folder/Text"
cp "$program" "$folder/"
cp "$(dirname "$program")/zvNote.txt" "$folder/"

# The sample: one line of prose repeated, long enough for every length; English unless
# X_KEYSTROKE_LINE gives another (xdotool types Chinese characters as keys of their own).
line=${X_KEYSTROKE_LINE:-"The quick brown fox jumps over the lazy dog while the typist keeps a steady pace"}
write_sample "$folder/Text/Text1.txt" "$line"

cleanup() {
  if [ -n "${app:-}" ]; then kill -9 "$app" 2>/dev/null; wait "$app" 2>/dev/null; fi || true
  stop_xvfb
  rm -rf "$out"
}
. "$(dirname "$0")/../tests/e2e/x_session.sh"
trap cleanup EXIT

start_xvfb
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$folder/quarvel-typing" >"$out/program.log" 2>&1 &
app=$!
find_main_window
start_test bench 600
click 300 300 # the typing box

cpu_ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }

for length in "${lengths[@]}"; do
  measure_burst "$length" "$line" "${X_KEYSTROKE_BURST:-$line}"
  printf 'typed %6d  keys %d  cpu per key %s ms\n' "$at" "$burst" "$per_key"
done

# What the keystroke benchmarks share: the sample they type, keys sent by xdotool, and waiting
# until the program has handled them. Sourced; expects a function cpu_ticks giving the CPU
# ticks (user + system) of what is measured.

# write_sample FILE LINE: the line repeated, long enough for every length, in code page 936.
write_sample() {
  python3 - "$1" "$2" <<'PY'
import sys
path, line = sys.argv[1], sys.argv[2]
with open(path, "wb") as f:
    f.write(((line + "\r\n") * 2000).encode("gb18030"))
PY
}

# Waits until the program has handled every key sent: its CPU time stops moving.
settle() {
  local before after
  after=$(cpu_ticks)
  while :; do
    sleep 0.5
    before=$after
    after=$(cpu_ticks)
    [ "$before" = "$after" ] && break
  done
}

# type_chars N DELAY TEXT: N characters of the text, a Return after each whole line of it;
# $typed counts the characters typed so far.
typed=0
type_chars() {
  local n=$1 chunk text=$3
  while [ "$n" -gt 0 ]; do
    chunk=$(( n < ${#text} ? n : ${#text} ))
    xdotool type --delay "$2" -- "${text:0:$chunk}"
    n=$((n - chunk))
    typed=$((typed + chunk))
    if [ "$chunk" = "${#text}" ]; then xdotool key --delay "$2" Return; fi
  done
}

# measure_burst LENGTH LINE BURST: types the line on up to LENGTH characters, then $burst keys
# of BURST at 1 ms a key; sets $at, the characters typed before the burst, and $per_key, the
# CPU ms the burst cost a key.
measure_burst() {
  local start end
  [ "$1" -gt "$typed" ] && type_chars $(($1 - typed)) 0 "$2"
  settle
  start=$(cpu_ticks)
  at=$typed
  type_chars "$burst" 1 "$3"
  settle
  end=$(cpu_ticks)
  per_key=$(awk -v k="$burst" -v c=$((end - start)) -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.2f", c * 1000 / hz / k }')
}

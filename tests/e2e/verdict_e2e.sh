#!/bin/bash
# The board's check as a typist who wants a better result would try it, on a real X server: a
# test typed by xdotool at an even 25 ms, one typed with a person's uneven intervals, a row
# written into the history by hand, and a running test whose text was edited while the program
# was down. The board's export must tell each apart.
#   verdict_e2e.sh <program folder> <folder for logs and screenshots>
set -euo pipefail

out=$2
mkdir -p "$out"
: >"$out/program.log"

cleanup() {
  local status=$?
  if [ -n "${app:-}" ]; then kill -9 "$app" 2>/dev/null; wait "$app" 2>/dev/null; fi || true
  stop_xvfb
  rm -rf "${work:-}"
  exit "$status"
}
. "$(dirname "$0")/x_session.sh"
trap cleanup EXIT

copy_program "$(readlink -f "$1")"
use_clock_ahead "$program"
typing=$program/quarvel-typing
board=$program/quarvel-board
history=$program/History.db

start_xvfb

start_program() {
  LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$typing" >>"$out/program.log" 2>&1 &
  app=$!
}
stop() {
  echo "$1"
  import -window root "$out/verdict-failed.png" 2>/dev/null || true
  tail -20 "$out/program.log"
  exit 1
}

# ASCII words (xdotool's Chinese is unsafe on a busy machine): wrong against the sample, which
# the check does not mind, as long as the replay gives the numbers recorded.
words=(da zi ce shi lian xi kao sheng jian pan shu ru fa)
words_of() { # words_of COUNT SEED: a line of COUNT characters or a little more
  local line=""
  RANDOM=$2 # in the caller's subshell: the same words every run
  while [ ${#line} -lt "$1" ]; do line+="${words[RANDOM % ${#words[@]}]} "; done
  printf '%s' "$line"
}

# Each step's time in the log: a run that ran out of time shows where it was.
step() { echo "$(date -u +%T) $1"; }

start_program
find_main_window

# 1. A machine: xdotool at an even 100 ms, 420 characters (more than the 300 intervals the board
# measures over) in 42 s. At 25 ms a machine loaded by the tests running beside this one delayed
# the keys by as much as the interval, and they were no longer even. Its test and the person's
# are of five minutes, which the clock skips once the keys are in: at load 60 the person's 45 s
# of keys took 71 s, past a test of one.
step "xdotool's even keys"
start_test 'JQ01' 5
click 300 300
machine_keys=$(words_of 420 1)
xdotool type --delay 100 "$machine_keys"
step 'typed'
await_typed "$program" "${#machine_keys}"
end_test_now "$program" 5
await_finish machine

# 2. A person: the intervals of a log-normal distribution (median 110 ms, CV about 0.5) from a
# fixed seed, each key and each pause in one xdotool command line so that no process start
# stands between two keys. About 45 s of typing.
human=$(words_of 360 2)
human_keys=$(
  python3 - "$human" <<'EOF'
import math, random, sys
rng = random.Random(25)
line = sys.argv[1]
pauses = [min(0.6, max(0.04, rng.lognormvariate(math.log(0.11), 0.5))) for _ in line]
mean = sum(pauses[1:]) / (len(pauses) - 1)
sd = math.sqrt(sum((p - mean) ** 2 for p in pauses[1:]) / (len(pauses) - 1))
print(f"planned CV {sd / mean:.2f}", file=sys.stderr)
for c, p in zip(line, pauses):
    print("key", "space" if c == " " else c, "sleep", f"{p:.3f}", end=" ")
EOF
)
step "a person's keys"
start_test 'RL02' 5
click 300 300
# shellcheck disable=SC2086 # the words of the command line are the commands
xdotool $human_keys
step 'typed'
await_typed "$program" "${#human}"
end_test_now "$program" 5
await_finish person

# 4. A test killed mid-way and its running text lengthened with sqlite3 while the program is
# down with the sample's own text, every byte claimed as right; then resumed and finished.
step 'a test edited while the program was down'
start_test 'XG04' 1
click 300 300
typed=$(words_of 60 4)
xdotool type --delay 80 "$typed"
# Killed once the second's save holds every key typed.
for _ in $(seq 100); do
  [ "$(sqlite3 "$history" "SELECT typed_bytes FROM running_tests" 2>/dev/null)" = "${#typed}" ] && break
  sleep 0.1
done
kill -9 "$app"
wait "$app" 2>/dev/null || true
app=""
before=$(sqlite3 "$history" "SELECT typed_bytes, correct_bytes FROM running_tests")
[ -n "$before" ] || stop "no running test was saved"
# What the sample holds where the typed text ends, as if typed right (a space first, were the
# text to end within a character).
digit=$(sqlite3 "$history" "SELECT sample_digit FROM running_tests")
added=$(python3 - "$program/Text/Text$digit.txt" "${before%%|*}" <<'EOF2'
import sys
sample, at = open(sys.argv[1], "rb").read(), int(sys.argv[2])
part = (b" " if at % 2 else b"") + sample[at + at % 2:][:40]
print(part.hex())
EOF2
)
sqlite3 "$history" "UPDATE running_tests SET typed = typed || X'$added',
  typed_bytes = typed_bytes + length(X'$added'), correct_bytes = correct_bytes + length(X'$added'),
  score = score + length(X'$added')"
start_program
box=""
for _ in $(seq 100); do
  box=$(xdotool search --onlyvisible --name 'V1.0' 2>/dev/null | head -1 || true)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || stop "the resume was not offered"
sleep 0.3
xdotool windowfocus --sync "$box"
xdotool key Tab space # 继续测试
window=""
for _ in $(seq 50); do
  window=$(xdotool search --onlyvisible --name 'XG04--正在测试' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || stop "the test was not resumed"
import -window root "$out/verdict-resumed.png"
end_test_now "$program"
await_finish edited
kill -TERM "$app"
wait "$app" 2>/dev/null || true
app=""

# 3. A finished test written by hand: the first typist's row again under a new id, score 4000.
sqlite3 "$history" "CREATE TEMP TABLE made AS SELECT * FROM tests WHERE name = 'JQ01';
  UPDATE made SET id = 'hand-made', name = 'SG03', score = 4000;
  INSERT INTO tests SELECT * FROM made"

"$board" --export "$out/verdict.csv" "$program" 2>"$out/export.log" || { cat "$out/export.log"; exit 1; }
cat "$out/verdict.csv"
line_of() { grep "$1" "$out/verdict.csv" || true; }
machine=$(line_of JQ01)
person=$(line_of RL02)
made=$(line_of SG03)
edited=$(line_of XG04)
[[ $machine == *按键间隔过于均匀* ]] || fail "xdotool's even keys not flagged: $machine"
[[ $machine == *已核对* ]] || fail "xdotool's test not verified: $machine"
[[ $person != *按键间隔过于均匀* ]] || fail "a person's keys flagged as even: $person"
[[ $person == *已核对* ]] || fail "a person's test not verified: $person"
[[ -n $made && $made != *已核对* ]] || fail "a row made by hand verified: $made"
[[ $made == *无法核对* || $made == *与记录不符* ]] || fail "a row made by hand without its verdict: $made"
[[ $edited == *与记录不符* ]] || fail "an edited running test not found out: $edited"
[[ $machine == *按键记录与另一次测试的完全相同* && $made == *按键记录与另一次测试的完全相同* ]] ||
  fail "the row copied under another name not flagged on both lines: $machine / $made"
report_failures
echo "verdict end-to-end test passed; screenshots in $out"

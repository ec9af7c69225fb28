# What the end-to-end tests share: a real X server, the main window found and clicked in design
# coordinates, the finish awaited, and the results file compared byte for byte.
# Sourced by the tests; expects $out (the folder for logs and screenshots).

# copy_program FOLDER: the program folder copied into a scratch folder of the test's own
# ($work), without any results; sets $program.
copy_program() {
  work=$(mktemp -d)
  cp -r "$1" "$work/program"
  program=$work/program
  rm -f "$program/Note.ini" "$program"/History.db*
}

# use_clock_ahead FOLDER: the copied program folder runs the tests' build of the typing program
# (CLOCK_AHEAD_PROGRAM, given by CTest), whose test clocks end_test_now moves ahead.
use_clock_ahead() {
  [ -n "${CLOCK_AHEAD_PROGRAM:-}" ] || { echo "CLOCK_AHEAD_PROGRAM is not set"; exit 1; }
  cp "$CLOCK_AHEAD_PROGRAM" "$1/quarvel-typing"
}

# end_test_now FOLDER [MINUTES]: the clocks of the program of FOLDER (use_clock_ahead) move on by
# the test's minutes (1 unless given), so that its countdown ends at its next second, as though
# the typist had sat still until the end. The file is replaced whole: the program never reads
# half a number.
end_test_now() {
  local ahead
  ahead=$(cat "$1/clock-ahead" 2>/dev/null || echo 0)
  echo $((ahead + ${2:-1} * 60)) >"$1/clock-ahead.new"
  mv "$1/clock-ahead.new" "$1/clock-ahead"
}

# await_typed FOLDER BYTES: until the running test's save in FOLDER's history (written each
# second) holds BYTES typed: every key sent has been taken before the clocks move on.
# Sixty seconds by the clock, not by tries: on a busy machine each query takes a while itself.
await_typed() {
  local typed="" until=$(($(date +%s) + 60))
  while :; do
    typed=$(sqlite3 "$1/History.db" "SELECT typed_bytes FROM running_tests" 2>/dev/null || true)
    [ "$typed" = "$2" ] && return 0
    [ "$(date +%s)" -lt "$until" ] || break
    sleep 0.1
  done
  fail "the running test's save holds '$typed' bytes typed, not $2: '$(sqlite3 "$1/History.db" \
    "SELECT typed FROM running_tests" 2>/dev/null | iconv -f GBK -t UTF-8 2>/dev/null | head -c 2000)'"
}

# contest_pc FOLDER: a copy of $program at FOLDER, a contest PC whose server never answers: its
# results stay in its history, as they must.
contest_pc() {
  cp -r "$program" "$1"
  printf '[Contest]\r\nServer=host=/nonexistent dbname=contest\r\nSeat=K01\r\nPasswordFile=Contest.pgpass\r\n' \
    >"$1/Contest.ini"
  printf '*:*:*:*:secret\n' >"$1/Contest.pgpass"
  chmod 600 "$1/Contest.pgpass"
}

# fail TEXT: a fault found; the test goes on to find the others. report_failures ends it.
failures=()
fail() { failures+=("$1"); echo "FAILED: $1"; }
report_failures() {
  [ ${#failures[@]} -eq 0 ] && return 0
  printf '%s\n' "${#failures[@]} faults:" "${failures[@]}"
  exit 1
}

# Xvfb picks a free display itself and writes its number once it accepts connections. One
# client stays connected for the whole test: an X server resets when its last client leaves,
# and refuses a program started during the reset (as the tests do right after a kill).
#   start_xvfb [SCREEN]   SCREEN as Xvfb takes it (WIDTHxHEIGHTxDEPTH), for several windows side by side
start_xvfb() {
  rm -f "$out/display"
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768x24}" -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
  xvfb=$!
  for _ in $(seq 300); do [ -s "$out/display" ] && break; sleep 0.1; done
  [ -s "$out/display" ] || { echo "Xvfb did not start"; cat "$out/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -1 "$out/display")"
  # No key repeats: a busy machine can hold xdotool back between a key's press and its release
  # for longer than the server waits before it repeats the key.
  xset r off
  xprop -root -spy >/dev/null 2>&1 &
  xkeeper=$!
}

# bind_characters TEXT: each character of TEXT beyond ASCII gets a key of its own in the X
# server's keyboard map. Without it xdotool binds a spare key for each such character and unbinds
# it right after the keystroke; a busy program reads the new map only when it comes to the map's
# change, by then often unbound or bound to the next character, and takes the keystroke for no
# character or for another. Called before the program starts, which then reads the map once.
bind_characters() {
  local code
  for code in $(printf '%s' "$1" | iconv -f UTF-8 -t UTF-32BE | xxd -p -c 4 | sort -u); do
    [ $((16#$code)) -lt 128 ] && continue
    xmodmap -e "keycode any = U$(printf '%04X' $((16#$code)))"
  done
}

# Stops the X server and waits until it is gone, so that it frees its display number whole.
stop_xvfb() {
  [ -n "${xkeeper:-}" ] && kill "$xkeeper" 2>/dev/null || true
  xkeeper=""
  [ -n "${xvfb:-}" ] || return 0
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
}

# Waits for the main window; sets $window, its geometry and the menu bar's height $menu.
find_main_window() {
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name 'Quarvel' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "the main window did not appear"; cat "$out/program.log"; exit 1; }
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
  menu=$((HEIGHT - 438))                               # the menu bar sits above the client area
}

# click X Y [BUTTON]: a click at a place of the client area as the design gives it.
click() {
  local x=$((X + $1)) y=$((Y + menu + $2))
  # --sync waits until the pointer has moved, which it never does when it is there already.
  if [ "$(xdotool getmouselocation | cut -d' ' -f1,2)" != "x:$x y:$y" ]; then
    xdotool mousemove --sync "$x" "$y"
  fi
  xdotool click "${3:-1}"
  sleep 0.3
}

# start_test NAME MINUTES [COMMAND]: the name and the minutes typed into their boxes, then "开始"
# (then COMMAND, for a box a contest PC shows first), until the caption names the running test. A busy machine can lose the first keys or clicks (a box
# closed a moment before still held the focus): each try types both boxes anew.
start_test() {
  local try
  for try in 1 2 3; do
    click 140 20                                       # Edit1
    xdotool key ctrl+a
    xdotool type --delay 60 "$1"
    click 480 $((36 + 181 + 3 + 170 + 34))             # MaskEdit1
    xdotool key ctrl+a
    xdotool type --delay 60 "$2"
    click 252 20                                       # Button1 "开始"
    [ -z "${3:-}" ] || "$3"                            # what comes before the test starts
    for _ in $(seq 100); do
      xdotool search --onlyvisible --name "$1--正在测试" >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    import -window root "$out/start-try-$try.png" 2>/dev/null || true
    xdotool key Escape                                 # a box in the way
  done
  echo "the test $1 did not start"
  exit 1
}

# answer_box WHAT NAME: waits for the program's message box (WHAT says what it tells, for the
# failure), takes the screenshot NAME.png and answers it with Enter.
answer_box() {
  box=""
  for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name 'V1.0' 2>/dev/null | head -1 || true)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || { echo "$1 was not said"; exit 1; }
  import -window root "$out/$2.png"
  xdotool windowfocus --sync "$box" key Return
  xdotool windowfocus --sync "$window"
}

# Waits for the finish's message box, with screenshots before and after it is closed by Enter.
# Up to three minutes: a test of two minutes started a while before.
await_finish() {
  box=""
  for _ in $(seq 900); do
    box=$(xdotool search --onlyvisible --name 'V1.0' 2>/dev/null | head -1 || true)
    [ -n "$box" ] && break
    sleep 0.2
  done
  [ -n "$box" ] || { echo "the test did not finish"; exit 1; }
  sleep 0.5
  import -window root "$out/$1-finished.png"
  xdotool windowfocus --sync "$box" key Return || xdotool key Return
  sleep 1
  import -window root "$out/$1-rested.png"
}

# expect_results FILE UTF8-TEXT: the file holds exactly the text in code page 936.
expect_results() {
  local expected
  expected=$(mktemp)
  printf '%s' "$2" | iconv -f UTF-8 -t GBK >"$expected"
  if ! cmp "$expected" "$1"; then
    echo "$1 differs from what was expected:"
    od -c "$1" | head -20
    rm -f "$expected"
    exit 1
  fi
  rm -f "$expected"
}

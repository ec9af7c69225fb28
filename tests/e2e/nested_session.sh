# A nested X server whose keyboard is a device of its own: Xephyr inside the outer Xvfb. Keys
# xdotool types on the outer server into Xephyr's window reach the nested server's programs from
# "Xephyr virtual keyboard", as a person's keys come from a keyboard; xdotool run on the nested
# server itself presses its keys through the nested server's XTEST device.
# Sourced after x_session.sh and start_xvfb; expects $out.
#   start_xephyr [SIZE]   the nested server on the outer one; sets $outer, $nested and $xephyr_window
#                         and points DISPLAY at the nested server
#   keyboard_type TEXT    TEXT typed on the outer server into Xephyr's window, 120 ms a key
#   stop_xephyr

start_xephyr() {
  outer=$DISPLAY
  rm -f "$out/nested-display"
  Xephyr -displayfd 3 -screen "${1:-900x700}" -nolisten tcp -noreset 3>"$out/nested-display" \
    2>"$out/xephyr.log" &
  xephyr=$!
  for _ in $(seq 300); do [ -s "$out/nested-display" ] && break; sleep 0.1; done
  [ -s "$out/nested-display" ] || { echo "Xephyr did not start"; cat "$out/xephyr.log"; exit 1; }
  nested=":$(head -1 "$out/nested-display")"
  xephyr_window=""
  for _ in $(seq 100); do
    xephyr_window=$(DISPLAY=$outer xdotool search --name Xephyr 2>/dev/null | head -1 || true)
    [ -n "$xephyr_window" ] && break
    sleep 0.1
  done
  [ -n "$xephyr_window" ] || { echo "Xephyr's window did not appear"; exit 1; }
  export DISPLAY=$nested
  DISPLAY=$nested xprop -root -spy >/dev/null 2>&1 &
  nested_keeper=$!
}

keyboard_type() {
  DISPLAY=$outer xdotool windowfocus --sync "$xephyr_window"
  DISPLAY=$outer xdotool type --delay 120 "$1"
}

stop_xephyr() {
  [ -n "${nested_keeper:-}" ] && kill "$nested_keeper" 2>/dev/null || true
  nested_keeper=""
  [ -n "${xephyr:-}" ] || return 0
  kill "$xephyr" 2>/dev/null || true
  wait "$xephyr" 2>/dev/null || true
  xephyr=""
  export DISPLAY=${outer:-$DISPLAY}
}

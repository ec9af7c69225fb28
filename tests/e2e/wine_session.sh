# What runs the Windows program under Wine shares: the prefix (made once, a CJK font standing in
# for SimSun, and kept for the next run), the environment, and where wine and its server are.
# Sourced; sets and exports $WINEPREFIX and sets $wine and $wineserver.

# use_wine_prefix FOLDER: makes the prefix in the folder when it is not yet, and uses it.
use_wine_prefix() {
  "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-prefix" "$1"
  WINEPREFIX=$(cd "$1" && pwd)
  export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine=/usr/lib/wine/wine64
  [ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
  wineserver=/usr/lib/wine/wineserver64
  [ -x "$wineserver" ] || wineserver=$(command -v wineserver)
}

# Keys that wait for the state they need. xdotool types a character the keyboard map lacks by
# binding a spare key to it and unbinding it right after the keystroke; a busy Wine translates
# the key only when it comes to it, by then against the map without it, and the character is
# lost (a key bound for good Wine does not take at all). So each key is awaited in its box
# before the next goes, read by another program (box_watch.exe) as soon as it changes; after a
# character through a spare key comes a key of the map's own, and once that is in the box the
# character is there or known lost; the key is taken out with Backspace, and a lost character
# typed again with its spare key bound for longer.

# watch_boxes BOX_WATCH.EXE: another Wine program reads the program's name box and typing box
# into files of the test's own ($out/boxes.name, $out/boxes.typed) whenever they change; it
# finds the program's window anew each time, and ends with the Wine server.
watch_boxes() {
  watched=$out/boxes
  rm -f "$watched".*
  "$wine" "$1" "Z:${watched//\//\\}" >>"$out/box-watch.log" 2>&1 &
}

# await_box BOX TEXT...: until BOX (name or typed) holds one of the texts (UTF-8, a line's end
# LF); sets $found to the one it holds. Anything else is a fault.
await_box() {
  local box=$1 seen="" text
  shift
  for _ in $(seq 1500); do
    seen=$(cat "$watched.$box" 2>/dev/null; echo .)
    seen=${seen%.}
    seen=${seen//$'\r\n'/$'\n'}                       # a line's end as CR LF, or CR alone
    seen=${seen//$'\r'/$'\n'}
    for text in "$@"; do
      [ "$seen" = "$text" ] && { found=$text; return 0; }
    done
    for text in "$@"; do
      [[ $text == "$seen"* ]] && { sleep 0.05; continue 2; } # not there yet
    done
    break
  done
  echo "FAILED: the $box box holds '$seen', not '$1'"
  import -window root "$out/$box-box-failed.png" 2>/dev/null || true
  exit 1
}

# type_awaited BOX HELD TEXT: TEXT typed into BOX (name or typed, the one with the focus) a key
# at a time, each awaited there; HELD is what the box holds before. $'\n' is the Enter key.
# Sets $held to what the box holds after.
type_awaited() {
  local box=$1 code character hold
  held=$2
  for code in $(printf '%s' "$3" | iconv -f UTF-8 -t UTF-32BE | xxd -p -c 4); do
    character=$(printf '%s' "$code" | xxd -r -p | iconv -f UTF-32BE -t UTF-8; echo .)
    character=${character%.}
    if [ "$code" = 0000000a ]; then
      xdotool key Return
      held+=$'\n'
      await_box "$box" "$held"
    elif [ $((16#$code)) -lt 128 ]; then
      xdotool type "$character"                        # a key of the map's own
      held+=$character
      await_box "$box" "$held"
    else
      for hold in 500 1000 2000 4000 8000; do
        xdotool type --delay $((hold * 2)) "$character"  # the spare key bound for half the delay
        xdotool type x
        await_box "$box" "$held${character}x" "${held}x"
        xdotool key BackSpace
        if [ "$found" = "$held${character}x" ]; then
          held+=$character
          await_box "$box" "$held"
          continue 2
        fi
        await_box "$box" "$held"
        echo "$character was lost with its key bound for $hold ms, typed again" >>"$out/keys-lost.log"
      done
      echo "FAILED: $character was lost five times"
      exit 1
    fi
  done
}

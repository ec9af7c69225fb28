#!/bin/bash
# Chinese through a real input method: fcitx5 with pinyin on a real X server, the program
# driven with real keys. What the input method commits is scored and stored; its open
# (pre-edit) text is not, and an open pre-edit at the finish is dropped before the record.
#   input_method_e2e.sh <program folder> <folder for screenshots>
set -euo pipefail

out=$2
mkdir -p "$out"
work=$(mktemp -d)
cp -r "$1" "$work/program"
rm -f "$work/program/Note.ini"

cleanup() {
  local status=$?
  [ -n "${app:-}" ] && kill -9 "$app" 2>/dev/null || true
  # fcitx5 saves its settings as it ends: it is waited for before its folder goes.
  [ -n "${fcitx:-}" ] && { kill "$fcitx" 2>/dev/null; wait "$fcitx" 2>/dev/null; } || true
  [ -n "${DBUS_PID:-}" ] && kill "$DBUS_PID" 2>/dev/null || true
  stop_xvfb
  rm -rf "$work" 2>/dev/null || true
  exit "$status"
}
. "$(dirname "$0")/x_session.sh"
trap cleanup EXIT

start_xvfb

# A session bus and fcitx5 of their own, with keyboard-us and pinyin and no cloud look-ups.
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r DBUS_PID; } < <(dbus-daemon --session --fork \
  --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_CONFIG_HOME/fcitx5"
cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
PROFILE
fcitx5 --disable=cloudpinyin,notificationitem,notifications -r >"$out/fcitx5.log" 2>&1 &
fcitx=$!
for _ in $(seq 100); do fcitx5-remote >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1

LC_ALL=C.UTF-8 QT_IM_MODULE=fcitx QT_QPA_PLATFORM=xcb "$work/program/quarvel-typing" \
  >"$out/program.log" 2>&1 &
app=$!
find_main_window

start_test 'A01' 1
# Pinyin on for the typing box: the program's input context reaches fcitx5 over D-Bus a
# moment after it has the focus, and pinyin loads a moment after fcitx5 answers.
for _ in $(seq 100); do
  fcitx5-remote -o 2>/dev/null || true
  [ "$(fcitx5-remote 2>/dev/null)" = 2 ] && [ "$(fcitx5-remote -n 2>/dev/null)" = pinyin ] && break
  sleep 0.2
done
[ "$(fcitx5-remote -n 2>/dev/null)" = pinyin ] || { echo "pinyin did not come on"; cat "$out/fcitx5.log"; exit 1; }
sleep 0.3
xdotool type --delay 100 'nihao'
xdotool key space                                      # commits 你好: 4 bytes
sleep 0.5
xdotool type --delay 100 'ce'                          # left open until the finish
sleep 0.5
import -window root "$out/input-method.png"

await_finish input-method

# 你好 against 练习: four bytes typed, all wrong; the open "ce" is no part of the record.
expect_results "$work/program/Note.ini" $'[成绩记录]\r\nA01=-16;0;4;1\r\n'
echo "input-method test passed; screenshots in $out"

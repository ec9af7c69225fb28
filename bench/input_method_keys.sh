#!/bin/bash
# How few keys an input method commits a character with: fcitx5's pinyin (full and abbreviated
# pinyin) or its shuangpin (Ziranma, its default), with default settings on a real X server,
# each input typed by xdotool and a space into a bare text box that prints the length of each
# commit. Prints, for each input, its keys, the characters committed and the keys a character.
#   input_method_keys.sh <commit_probe> [pinyin|shuangpin]
set -euo pipefail

probe=$(readlink -f "$1")
method=${2:-pinyin}
out=$(mktemp -d)
work=$out
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  stop_fcitx5
  stop_xvfb
  rm -rf "$out"
}
here=$(dirname "$0")/../tests/e2e
. "$here/x_session.sh"
. "$here/fcitx5_session.sh"
trap cleanup EXIT
start_xvfb
start_fcitx5
if [ "$method" = shuangpin ]; then
  # The same profile with shuangpin in pinyin's place.
  kill "$fcitx"
  wait "$fcitx" 2>/dev/null || true
  sed -i 's/=pinyin$/=shuangpin/' "$XDG_CONFIG_HOME/fcitx5/profile"
  fcitx5 --disable=cloudpinyin,notificationitem,notifications -r >"$out/fcitx5.log" 2>&1 &
  fcitx=$!
  for _ in $(seq 100); do fcitx5-remote >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 1
fi

LC_ALL=C.UTF-8 QT_IM_MODULE=fcitx QT_QPA_PLATFORM=xcb "$probe" >"$out/commits" 2>"$out/probe.log" &
app=$!
for _ in $(seq 100); do xdotool search --onlyvisible --name 'commit probe' >/dev/null 2>&1 && break; sleep 0.1; done
win=$(xdotool search --onlyvisible --name 'commit probe' | head -1)
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --sync $((X + 100)) $((Y + 100)) click 1
sleep 0.5
for _ in $(seq 100); do
  fcitx5-remote -o 2>/dev/null || true
  [ "$(fcitx5-remote -n 2>/dev/null)" = "$method" ] && break
  sleep 0.2
done
[ "$(fcitx5-remote -n 2>/dev/null)" = "$method" ] || { echo "$method did not come on"; exit 1; }
sleep 0.3

if [ "$method" = shuangpin ]; then
  # Ziranma: 你好, 中国, 我们, 今天天气很好, 中华人民共和国, 打字测试; then initials alone.
  inputs=(nihk vsgo womf jntmtmqihfhk vshwrfmngshego daziceui vhrmghg dzcs)
else
  inputs=(nihao zhongguo women jintiantianqihenhao zhonghuarenmingongheguo dazisudu
    zhrmghg zg wm dzcs jttqhh bjdx)
fi
for input in "${inputs[@]}"; do
  before=$(wc -l <"$out/commits")
  xdotool type --delay 30 "$input"
  xdotool key space
  sleep 1
  characters=$(tail -n +$((before + 1)) "$out/commits" | paste -sd+ | bc)
  keys=$((${#input} + 1))
  echo "$input: $keys keys, ${characters:-0} characters, $(echo "scale=2; $keys / ${characters:-1}" | bc) keys a character"
done

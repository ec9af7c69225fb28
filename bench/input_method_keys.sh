#!/bin/bash
# How few keys an input method commits a character with, as the typing box pays for them: fcitx5's
# pinyin (in full, by initials, with a Chinese mark or a candidate's digit ending the word), its
# shuangpin (Ziranma, its default), its wubi (wbx) or ibus with libpinyin, each with default
# settings, on a nested X server whose keyboard is a device (Xephyr inside Xvfb), into the typing
# box itself paying each commit from the session's keys. Prints, for each input, the keys the box
# counted, the characters committed, the keys a character and each commit (its length, keys,
# payment: "paid" or "unpaid", and text); for fcitx5 last, a four-character piece of its
# clipboard history chosen by Ctrl+; and 1.
#   input_method_keys.sh <commit_probe> [pinyin|shuangpin|wbx|ibus]
# ibus: apt-get install --no-install-recommends ibus ibus-libpinyin (not among tools/install-deps:
# no test needs it).
set -euo pipefail

probe=$(readlink -f "$1")
method=${2:-pinyin}
out=$(mktemp -d)
work=$out
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${holder:-}" ] && kill "$holder" 2>/dev/null || true
  [ -n "${ibus:-}" ] && { ibus exit 2>/dev/null || kill "$ibus"; } 2>/dev/null || true
  stop_fcitx5
  stop_xephyr
  stop_xvfb
  rm -rf "$out"
}
here=$(dirname "$0")/../tests/e2e
. "$here/x_session.sh"
. "$here/nested_session.sh"
. "$here/fcitx5_session.sh"
trap cleanup EXIT
start_xvfb 1280x800x24
start_xephyr 900x700

if [ "$method" = ibus ]; then
  { read -r DBUS_SESSION_BUS_ADDRESS; read -r DBUS_PID; } < <(dbus-daemon --session --fork \
    --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
  ibus-daemon --panel=disable -r >"$out/ibus.log" 2>&1 &
  ibus=$!
  for _ in $(seq 100); do ibus address >/dev/null 2>&1 && break; sleep 0.1; done
  module=ibus
else
  start_fcitx5
  if [ "$method" != pinyin ]; then
    # The same profile with shuangpin or wubi in pinyin's place.
    kill "$fcitx"
    wait "$fcitx" 2>/dev/null || true
    sed -i "s/=pinyin\$/=$method/" "$XDG_CONFIG_HOME/fcitx5/profile"
    fcitx5 --disable=cloudpinyin,notificationitem,notifications -r >"$out/fcitx5.log" 2>&1 &
    fcitx=$!
    for _ in $(seq 100); do fcitx5-remote >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  module=fcitx
  piece='慢慢打字'
  printf '%s' "$piece" | xclip -selection clipboard -loops 2 &
  holder=$!
fi

LC_ALL=C.UTF-8 QT_IM_MODULE=$module QT_QPA_PLATFORM=xcb "$probe" --paid >"$out/commits" \
  2>"$out/probe.log" &
app=$!
for _ in $(seq 100); do xdotool search --onlyvisible --name 'commit probe' >/dev/null 2>&1 && break; sleep 0.1; done
win=$(xdotool search --onlyvisible --name 'commit probe' | head -1)
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --sync $((X + 100)) $((Y + 100)) click 1
if [ "$method" = ibus ]; then
  for _ in $(seq 100); do
    ibus engine libpinyin 2>/dev/null && [ "$(ibus engine 2>/dev/null)" = libpinyin ] && break
    sleep 0.2
  done
  [ "$(ibus engine 2>/dev/null)" = libpinyin ] || { echo "libpinyin did not come on"; exit 1; }
  sleep 2 # libpinyin makes its user's dictionary at its first start
else
  for _ in $(seq 100); do
    fcitx5-remote -o 2>/dev/null || true
    [ "$(fcitx5-remote -n 2>/dev/null)" = "$method" ] && break
    sleep 0.2
  done
  [ "$(fcitx5-remote -n 2>/dev/null)" = "$method" ] || { echo "$method did not come on"; exit 1; }
  sleep 0.3
fi

# Each input with the key that ends it: Space, a Chinese mark or a candidate's digit.
if [ "$method" = shuangpin ]; then
  # Ziranma: 你好, 中国, 我们, 今天天气很好, 中华人民共和国, 打字测试, 你好，; then initials alone.
  inputs=('nihk ' 'vsgo ' 'womf ' 'jntmtmqihfhk ' 'vshwrfmngshego ' 'daziceui ' 'nihk,' 'vhrmghg '
    'dzcs ')
elif [ "$method" = wbx ]; then
  # Wubi 86: 你好, 中国, 我们, 打字 by their words' codes, 中华人民共和国 by a phrase's four, 一
  # by its one, 你好，.
  inputs=('wqvb ' 'khlg ' 'trwu ' 'rspb ' 'kwwl ' 'g ' 'wqvb,')
else
  inputs=('nihao ' 'zhongguo ' 'women ' 'jintiantianqihenhao ' 'zhonghuarenmingongheguo '
    'dazisudu ' 'nihao,' 'shi2' 'womenyiqiqushangxue.' 'zhrmghg ' 'zhrmghg.' 'zg ' 'wm ' 'dzcs '
    'jttqhh ' 'bjdx ')
fi
# await_commits BEFORE: the commit lines after line BEFORE, once no more come for a second.
await_commits() {
  local count=$1 seen=-1
  for _ in $(seq 50); do
    count=$(wc -l <"$out/commits")
    [ "$count" -gt "$1" ] && [ "$count" = "$seen" ] && break
    seen=$count
    sleep 1
  done
  tail -n +$(($1 + 1)) "$out/commits"
}
report() {
  local commits=$2
  local characters keys
  characters=$(awk '{ n += $1 } END { print n + 0 }' <<<"$commits")
  keys=$(awk '{ n += $2 } END { print n + 0 }' <<<"$commits")
  echo "$1: $keys keys, $characters characters, $(echo "scale=2; $keys / ($characters + ($characters == 0))" | bc) keys a character; commits: $(awk '{ printf "%s%s/%s/%s %s", sep, $1, $2, $3, $4; sep = ", " }' <<<"$commits")"
}
for input in "${inputs[@]}"; do
  before=$(wc -l <"$out/commits")
  keyboard_type "$input"
  report "$input" "$(await_commits "$before")"
done
if [ -n "${piece:-}" ]; then
  before=$(wc -l <"$out/commits")
  DISPLAY=$outer xdotool windowfocus --sync "$xephyr_window"
  DISPLAY=$outer xdotool key --delay 120 ctrl+semicolon 1
  report "clipboard history's piece (Ctrl+; 1)" "$(await_commits "$before")"
fi

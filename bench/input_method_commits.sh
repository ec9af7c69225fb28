#!/bin/bash
# The longest commit of ordinary pinyin input: fcitx5 (or ibus with libpinyin) with its default
# pinyin settings on a real X server, words and whole sentences typed by xdotool into a bare text
# box that prints the length of each commit. Prints each input's commits and the longest of all.
#   input_method_commits.sh <commit_probe> [fcitx5|ibus]
set -euo pipefail

probe=$(readlink -f "$1")
method=${2:-fcitx5}
out=$(mktemp -d)
work=$out
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  stop_fcitx5
  [ -n "${ibus:-}" ] && { ibus exit 2>/dev/null || kill "$ibus"; } 2>/dev/null || true
  stop_xvfb
  cat "$out/probe.log" >&2; rm -rf "$out"
}
here=$(dirname "$0")/../tests/e2e
. "$here/x_session.sh"
. "$here/fcitx5_session.sh"
trap cleanup EXIT
start_xvfb
if [ "$method" = ibus ]; then
  { read -r DBUS_SESSION_BUS_ADDRESS; read -r DBUS_PID; } < <(dbus-daemon --session --fork \
    --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
  ibus-daemon --panel=disable --xim -r >"$out/ibus.log" 2>&1 &
  ibus=$!
  for _ in $(seq 100); do ibus address >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 1
  module=ibus
else
  start_fcitx5
  module=fcitx
fi

LC_ALL=C.UTF-8 QT_IM_MODULE=$module QT_QPA_PLATFORM=xcb "$probe" >"$out/commits" 2>"$out/probe.log" &
app=$!
for _ in $(seq 100); do xdotool search --onlyvisible --name 'commit probe' >/dev/null 2>&1 && break; sleep 0.1; done
win=$(xdotool search --onlyvisible --name 'commit probe' | head -1)
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --sync $((X + 100)) $((Y + 100)) click 1
sleep 0.5
if [ "$method" = ibus ]; then
  ibus engine libpinyin 2>/dev/null || true
  sleep 1
else
  pinyin_on
fi

inputs=(
  nihao
  zhonghuarenmingongheguo
  womenyiqiqushangxuejintiantianqihenhao
  zhegechengxushiyonglaiceshidazisududemeigeziduyaozixiqiaoru
  xiaomingheta_de_tongxuemenzaixuexiaodecaochangshangdalanqiuranhouyiqihuijiachifan
  chuangqianmingyueguangyishidishangshuangjutouwangmingyuedi
  touwangmingyueditouwangmingyuedichuangqianmingyueguangyishidishangshuangjutouwangmingyuedichuangqianmingyueguangyishidishangshuang
  womenyiqiqushangxuejintiantianqihenhaozhegechengxushiyonglaiceshidazisududemeigeziduyaozixiqiaoruxiaominghetadetongxuemenzaixuexiaodecaochangshangdalanqiuranhouyiqihuijiachifanchuangqianmingyueguangyishidishangshuangjutouwangmingyuedi
)
for input in "${inputs[@]}"; do
  before=$(wc -l <"$out/commits")
  xdotool type --delay 30 "${input//_/}"
  xdotool key space
  sleep 1
  echo "$input: $(tail -n +$((before + 1)) "$out/commits" | tr '\n' ' ')"
done
echo "longest commit: $(sort -n "$out/commits" | tail -1) characters"

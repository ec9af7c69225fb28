#!/bin/bash
# The longest commit of ordinary pinyin input: fcitx5 with its default pinyin settings on a real
# X server, words and whole sentences typed by xdotool into a bare text box that prints the
# length of each commit. Prints each input's commits and the longest of all.
#   input_method_commits.sh <commit_probe>
set -euo pipefail

probe=$(readlink -f "$1")
out=$(mktemp -d)
work=$out
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  stop_fcitx5
  stop_xvfb
  cat "$out/probe.log" >&2; rm -rf "$out"
}
here=$(dirname "$0")/../tests/e2e
. "$here/x_session.sh"
. "$here/fcitx5_session.sh"
trap cleanup EXIT
start_xvfb
start_fcitx5

LC_ALL=C.UTF-8 QT_IM_MODULE=fcitx QT_QPA_PLATFORM=xcb "$probe" >"$out/commits" 2>"$out/probe.log" &
app=$!
for _ in $(seq 100); do xdotool search --onlyvisible --name 'commit probe' >/dev/null 2>&1 && break; sleep 0.1; done
win=$(xdotool search --onlyvisible --name 'commit probe' | head -1)
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --sync $((X + 100)) $((Y + 100)) click 1
sleep 0.5
pinyin_on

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

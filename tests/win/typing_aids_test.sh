#!/bin/bash
# What a contest PC tells of Windows' clipboard history, as its account's setting and the
# machine's policy have it: both set with Wine's own reg, in a Wine prefix of the test's own.
#   typing_aids_test.sh <typing_aids_probe.exe> <folder for the prefix>
set -euo pipefail

probe=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e/wine_session.sh"
cleanup() {
  local status=$?
  [ -n "${WINEPREFIX:-}" ] && "$wineserver" -k 2>/dev/null || true
  exit "$status"
}
trap cleanup EXIT
use_wine_prefix "$2/prefix"

setting='HKCU\Software\Microsoft\Clipboard'
policy='HKLM\Software\Policies\Microsoft\Windows\System'
notice='本机的剪贴板历史记录(Win+V)开着, 它能把事先复制的文字一次粘贴. 比赛中打字框不接受粘贴; 请监考老师按比赛说明关闭这一功能.'

# set KEY NAME VALUE: a DWORD, or none where VALUE is "-".
set_value() {
  if [ "$3" = - ]; then
    "$wine" reg delete "$1" /v "$2" /f >/dev/null 2>&1 || true
  else
    "$wine" reg add "$1" /v "$2" /t REG_DWORD /d "$3" /f >/dev/null
  fi
}

failures=0
# what    the account's EnableClipboardHistory    the policy's AllowClipboardHistory    said
while IFS='|' read -r what enabled allowed said; do
  set_value "$setting" EnableClipboardHistory "$enabled"
  set_value "$policy" AllowClipboardHistory "$allowed"
  found=$("$wine" "$probe" | tr -d '\r')
  [ "$said" = notice ] && expected=$notice || expected=""
  if [ "$found" != "$expected" ]; then
    echo "FAILED: $what: the program says '$found'"
    failures=$((failures + 1))
  fi
done <<'CASES'
never set, as Windows comes|-|-|
switched on|1|-|notice
switched off again|0|-|
on, and the policy forbids it|1|0|
on, and the policy allows it|1|1|notice
CASES
[ "$failures" = 0 ] || exit 1
echo "typing-aids test passed"

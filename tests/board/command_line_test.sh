#!/bin/sh
# quarvel-board's command line as a script sees it: a line it cannot follow exits 2 with the
# argument at fault and the usage on stderr, and touches no file; --help and --version exit 0.
#   command_line_test.sh <quarvel-board> <scratch folder>
set -u
board=$1
scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
failed=0

refused() { # what the error must name, then the arguments
  named=$1
  shift
  "$board" "$@" >"$scratch/out" 2>"$scratch/err"
  code=$?
  if [ "$code" -ne 2 ] || ! grep -qF -- "$named" "$scratch/err" || ! grep -q '^用法: ' "$scratch/err"; then
    echo "FAIL: $* gave $code:"
    cat "$scratch/err"
    failed=1
  fi
}

printf '[成绩记录]\r\nA=1;1;0;1\r\n' >"$scratch/Note.ini"
refused --frobnicate --frobnicate "$scratch/Note.ini"
refused --export "$scratch/Note.ini" --export
refused ranking.txt --export "$scratch/ranking.txt" "$scratch/Note.ini"
refused --best --best "$scratch/Note.ini"
refused --since --hall-setup dbname=x --seats "$scratch/Note.ini" --out "$scratch/o" --since 2026-12-16T08:00
refused "$scratch/seats.txt" --hall-setup dbname=x --seats "$scratch/seats.txt" --out "$scratch/o"
refused --speed-limit --export "$scratch/ranking.csv" --speed-limit fast "$scratch/Note.ini"
refused --typist-pages --export "$scratch/ranking.csv" --typist-pages "$scratch/Note.ini"
refused --samples --hall-setup dbname=x --seats "$scratch/Note.ini" --out "$scratch/o" --samples "$scratch"
refused --title --export "$scratch/ranking.csv" --title 冬季赛 "$scratch/Note.ini"
refused --gbk --export "$scratch/ranking.xlsx" --gbk "$scratch/Note.ini"
if [ -e "$scratch/ranking.txt" ] || [ -e "$scratch/ranking.csv" ] || [ -e "$scratch/ranking.xlsx" ] ||
  [ -e "$scratch/o" ]; then
  echo "FAIL: a refused line wrote a file"
  failed=1
fi

# A source that cannot be read fails the export: a PC folder the board may not open (000) or
# list (311), run as an ordinary account, since root reads whatever the mode; and a History.db
# that is no database. Each is named, in Chinese, and no file is written.
as_typist=
typist_board=$board
typist_scratch=$scratch
if [ "$(id -u)" -eq 0 ]; then
  # The ordinary account may not reach the build's folder (a clone in a private folder): the
  # board and the room go to a folder of their own that it may pass through.
  as_typist="runuser -u nobody --"
  typist_scratch=$(mktemp -d)
  chmod 755 "$typist_scratch"
  cp "$board" "$typist_scratch/" && typist_board=$typist_scratch/$(basename "$board")
fi
room=$typist_scratch/room
for pc in pc1 pc2 pc3; do
  mkdir -p "$room/$pc" && printf '[成绩记录]\r\n%s=1;1;0;1\r\n' "$pc" >"$room/$pc/Note.ini"
done
mkdir -p "$scratch/exports" "$typist_scratch/exports" && chmod 777 "$typist_scratch/exports" && chmod 755 "$room"
chmod 000 "$room/pc2"
chmod 311 "$room/pc3"
$as_typist "$typist_board" --export "$typist_scratch/exports/ranking.csv" "$room" >"$scratch/out" 2>"$scratch/err"
code=$?
chmod 755 "$room/pc2" "$room/pc3"
if [ "$code" -ne 1 ] || [ -e "$typist_scratch/exports/ranking.csv" ] ||
  ! grep -qF "文件夹 $room/pc2 无法读取: 没有读取权限" "$scratch/err" ||
  ! grep -qF "文件夹 $room/pc3 无法读取: 没有读取权限" "$scratch/err"; then
  echo "FAIL: an unreadable PC folder gave $code:"
  cat "$scratch/err"
  failed=1
fi
mkdir -p "$scratch/damaged" && head -c 8192 /dev/urandom >"$scratch/damaged/History.db"
"$board" --export "$scratch/exports/damaged.csv" "$scratch/damaged" >"$scratch/out" 2>"$scratch/err"
code=$?
if [ "$code" -ne 1 ] || [ -e "$scratch/exports/damaged.csv" ] ||
  ! grep -qF "不是成绩历史" "$scratch/err" || grep -q 'database\|UTF-16' "$scratch/err"; then
  echo "FAIL: a History.db of random bytes gave $code:"
  cat "$scratch/err"
  failed=1
fi

"$board" --help >"$scratch/out" 2>&1 && grep -q -- '--new-password' "$scratch/out" &&
  grep -q -- '--samples' "$scratch/out" && grep -q -- '--speed-limit' "$scratch/out" &&
  grep -q -- '--verified-only' "$scratch/out" ||
  { echo "FAIL: --help"; cat "$scratch/out"; failed=1; }
"$board" --version >"$scratch/out" 2>&1 && grep -q '^quarvel-board [0-9]' "$scratch/out" ||
  { echo "FAIL: --version"; cat "$scratch/out"; failed=1; }
exit "$failed"

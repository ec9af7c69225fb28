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
if [ -e "$scratch/ranking.txt" ] || [ -e "$scratch/ranking.csv" ] || [ -e "$scratch/o" ]; then
  echo "FAIL: a refused line wrote a file"
  failed=1
fi

"$board" --help >"$scratch/out" 2>&1 && grep -q -- '--new-password' "$scratch/out" &&
  grep -q -- '--samples' "$scratch/out" && grep -q -- '--speed-limit' "$scratch/out" ||
  { echo "FAIL: --help"; cat "$scratch/out"; failed=1; }
"$board" --version >"$scratch/out" 2>&1 && grep -q '^quarvel-board [0-9]' "$scratch/out" ||
  { echo "FAIL: --version"; cat "$scratch/out"; failed=1; }
exit "$failed"

#!/bin/bash
# The lab's installer under Wine, as an administrator runs it on each PC: silently (/S), in a
# Wine prefix of the test's own; the program started through its Start-menu shortcut, a test
# typed and its record stored beside the program; the uninstaller, silent too, removing the
# program and its shortcuts and leaving the results.
#   installer_test.sh <installer.exe> <folder for the prefix and the screenshots> <box_watch.exe>
set -euo pipefail

installer=$1
out=$2
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e/x_session.sh"
. "$here/../e2e/wine_session.sh"

cleanup() {
  local status=$?
  [ -n "${WINEPREFIX:-}" ] && "$wineserver" -k 2>/dev/null || true
  stop_xvfb
  exit "$status"
}
trap cleanup EXIT

# A prefix of this test's own: the other Windows tests kill their Wine server when they end.
use_wine_prefix "$out/prefix"
installed="$WINEPREFIX/drive_c/Program Files/Quarvel"
menu_folder="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quarvel打字测试软件"
rm -rf "$installed" "$menu_folder" # an earlier run's, results and all

"$wine" "$installer" /S >"$out/install.log" 2>&1
"$wineserver" -w
for file in quarvel-typing.exe zvNote.txt Text/Text0.txt Text/Text9.txt licences/sqlite3.txt \
  libpq.dll licences/openssl.txt licences/postgresql.txt uninstall.exe; do
  [ -f "$installed/$file" ] || fail "the installer left out $file"
done
shortcut="$menu_folder/Quarvel打字测试软件.lnk"
[ -f "$shortcut" ] || fail "no Start-menu entry"
[ -f "$menu_folder/卸载 Quarvel打字测试软件.lnk" ] || fail "no Start-menu entry for uninstalling"
report_failures

# Started as a typist starts it, from the Start menu: Wine's start opens the shortcut and runs
# what it points to, in the folder it names.
start_xvfb
out_program="$out/program.log"
"$wine" start /unix "$shortcut" >"$out_program" 2>&1
find_main_window
watch_boxes "$3"
start_test A01 1
click 300 300                                          # RichEdit2, the test running
type_awaited typed "" abc
import -window root "$out/installed-during-test.png"
await_finish installed
# The sample begins in Chinese: each of the three bytes typed is wrong.
expect_results "$installed/Note.ini" $'[成绩记录]\r\nA01=-12;0;3;1\r\n'
[ -f "$installed/History.db" ] && cp "$installed/History.db" "$out/" || true
"$wineserver" -k || true
"$wineserver" -w || true
cp "$installed/Note.ini" "$out/Note.ini.before-uninstall"

# The uninstaller copies itself away and runs from there: the whole removal is awaited through
# the Wine server, which ends when its last program does.
"$wine" "$installed/uninstall.exe" /S >"$out/uninstall.log" 2>&1
"$wineserver" -w
for file in quarvel-typing.exe zvNote.txt Text/Text0.txt licences/sqlite3.txt libpq.dll \
  licences/openssl.txt uninstall.exe; do
  [ ! -e "$installed/$file" ] || fail "the uninstaller left $file"
done
[ ! -e "$menu_folder" ] || fail "the uninstaller left the Start-menu folder"
cmp "$out/Note.ini.before-uninstall" "$installed/Note.ini" || fail "the uninstaller took the results"
report_failures
echo "installer test passed; screenshots in $out"

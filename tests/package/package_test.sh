#!/bin/bash
# The packages as an organiser gets them: the Debian package with its menu entry and icon, and
# the program folder as a tar.gz that runs from wherever it is unpacked. Where the test may
# (root, and no copy of the program installed already), the .deb is installed for real and a
# typist of the group "quarvel" stores a record with the installed program, in a real X
# server; the results outlive the package's removal.
#   package_test.sh <build folder> <folder for logs and screenshots>
set -euo pipefail

build=$(readlink -f "$1")
out=$(readlink -f "$2")
mkdir -p "$out"
work=$(mktemp -d)
installed=""
cleanup() {
  if [ -n "${app:-}" ]; then kill -9 "$app" 2>/dev/null; wait "$app" 2>/dev/null; fi || true
  stop_xvfb
  if [ -n "$installed" ]; then
    dpkg -r quarvel-typing >/dev/null 2>&1 || true
    rm -rf /opt/quarvel-typing
    userdel quarvel-typist 2>/dev/null || true
    groupdel quarvel 2>/dev/null || true
  fi
  rm -rf "$work" "${runtime:-}"
}
. "$(dirname "$0")/../e2e/x_session.sh"
trap cleanup EXIT
fail() { echo "$1"; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$out/cpack.log" 2>&1) ||
  { cat "$out/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/packages/quarvel-typing_*.deb)
tgz=$(ls "$work"/packages/quarvel-typing-*.tar.gz)

# The Debian package: the program folder under /opt, the menu entry with the Chinese name.
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./opt/quarvel-typing/quarvel-typing ./opt/quarvel-typing/quarvel-board \
  ./opt/quarvel-typing/zvNote.txt ./opt/quarvel-typing/Text/Text9.txt \
  ./usr/share/applications/quarvel-typing.desktop \
  ./usr/share/icons/hicolor/32x32/apps/quarvel-typing.png; do
  grep -qx "$path" <<<"$contents" || fail "the package lacks $path"
done
# The end-to-end tests' build of the program, whose clocks a file moves ahead, stays out: neither
# its program nor its file's name is in the package.
! grep -q clock-ahead <<<"$contents" || fail "the package holds the tests' clock"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./opt/quarvel-typing/quarvel-typing >"$work/shipped"
! grep -qa clock-ahead "$work/shipped" || fail "the packaged program reads the tests' clock file"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/quarvel-typing.desktop >"$work/entry"
grep -qx 'Name=Quarvel打字测试软件' "$work/entry" || fail "the menu entry has not the Chinese name"
grep -qx 'Exec=/opt/quarvel-typing/quarvel-typing' "$work/entry" || fail "the menu entry starts nothing"
info=$(dpkg-deb -I "$deb")
grep -q 'Depends:.*libqt6widgets6' <<<"$info" || fail "the package names no libraries"
grep -q 'Depends:.*libpq5' <<<"$info" || fail "the package does not name libpq5, which the hall opens"
grep -q 'Depends:.*adduser' <<<"$info" || fail "the package does not name adduser, whose addgroup its postinst calls"

start_xvfb

# run_test FOLDER USER NAME: a one-minute test with the program of FOLDER, run as USER.
run_test() {
  local folder=$1 user=$2
  : >"$out/program.log"
  if [ "$user" = "$(id -un)" ]; then
    LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$folder/quarvel-typing" >"$out/program.log" 2>&1 &
  else
    runuser -u "$user" -- env DISPLAY="$DISPLAY" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb \
      XDG_RUNTIME_DIR="$runtime" "$folder/quarvel-typing" >"$out/program.log" 2>&1 &
  fi
  app=$!
  find_main_window
  start_test "$3" 1
  click 300 300
  xdotool type --delay 80 'ab' # ASCII: xdotool's Chinese is unsafe on a busy machine
  await_finish "$4"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}

# The tar.gz: one folder, moved elsewhere after unpacking, runs there and keeps its results there.
mkdir "$work/unpacked" "$work/elsewhere"
tar -xzf "$tgz" -C "$work/unpacked"
top=$(ls "$work/unpacked")
[ "$(echo "$top" | wc -l)" -eq 1 ] || fail "the tar.gz has no single top folder: $top"
for file in quarvel-typing quarvel-board zvNote.txt Text/Text0.txt; do
  [ -e "$work/unpacked/$top/$file" ] || fail "the tar.gz lacks $file"
done
mv "$work/unpacked/$top" "$work/elsewhere/contest-pc"
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$work/elsewhere/contest-pc/quarvel-typing" >"$out/program.log" 2>&1 &
app=$!
find_main_window
sleep 1
# A sample or the notice not found would be said in a box over the window.
shown=$(xdotool search --onlyvisible --name 'V1.0' 2>/dev/null || true)
others=$(grep -vx "$window" <<<"$shown" | grep . || true)
if [ -n "$others" ]; then
  import -window root "$out/relocated-box.png"
  fail "the relocated program reports a problem"
fi
import -window root "$out/relocated.png"
kill "$app"
wait "$app" 2>/dev/null || true
app=""

if [ "$(id -u)" -ne 0 ] || [ -e /opt/quarvel-typing ] || dpkg -s quarvel-typing >/dev/null 2>&1; then
  echo "the package is not installed here (not root, or a copy is installed already)"
  echo "package test passed (contents and the relocated folder)"
  exit 0
fi

# Installed for real: a typist of the group stores a record in the program's folder.
installed=yes
dpkg -i "$deb" >"$out/dpkg.log" 2>&1 || { cat "$out/dpkg.log"; fail "the package did not install"; }
useradd -M -N -g users -G quarvel quarvel-typist
runtime=$(mktemp -d) && chown quarvel-typist "$runtime"
stat -c '%a %G' /opt/quarvel-typing | grep -qx '2775 quarvel' || fail "the folder is not the group's"
run_test /opt/quarvel-typing quarvel-typist 'T2' installed
# "ab" against the sample's first character, 练: two bytes typed, both wrong.
expect_results /opt/quarvel-typing/Note.ini $'[成绩记录]\r\nT2=-8;0;2;1\r\n'
[ "$(sqlite3 /opt/quarvel-typing/History.db 'SELECT name FROM tests')" = 'T2' ] ||
  fail "the installed program kept no history"

# Removing the package leaves the results.
dpkg -r quarvel-typing >"$out/dpkg.log" 2>&1
[ -s /opt/quarvel-typing/Note.ini ] || fail "removing the package took the results with it"
echo "package test passed (contents, the relocated folder, installed and used by a typist)"

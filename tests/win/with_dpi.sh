#!/bin/sh
# Runs a Windows program under Wine on a screen of the given pixels per inch (144: 150 %), in a
# prefix of its own for that setting, made once (the system reads the setting as a program
# starts, so a shared prefix would change under the other tests):
#   with_dpi.sh <prefix folder> <pixels per inch> <program.exe> [arguments...]
# The program hears the figure it runs at as QUARVEL_EXPECTED_DPI.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
dpi=$2
shift 2
"$here/../../tools/wine-prefix" "$prefix"
WINEPREFIX=$(cd "$prefix" && pwd)
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
if [ ! -f "$WINEPREFIX/.quarvel-dpi-$dpi" ]; then
  exec 9>"$WINEPREFIX.dpi.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.quarvel-dpi-$dpi" ]; then
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    "$wine" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
      /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    "$wineserver" -w
    touch "$WINEPREFIX/.quarvel-dpi-$dpi"
  fi
  exec 9>&-
fi
export QUARVEL_EXPECTED_DPI="$dpi"
exec "$wine" "$@"

# What runs the Windows program under Wine shares: the prefix (made once, a CJK font standing in
# for SimSun, and kept for the next run), the environment, and where wine and its server are.
# Sourced; sets and exports $WINEPREFIX and sets $wine and $wineserver.

# use_wine_prefix FOLDER: makes the prefix in the folder when it is not yet, and uses it.
use_wine_prefix() {
  "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-prefix" "$1"
  WINEPREFIX=$(cd "$1" && pwd)
  export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine=/usr/lib/wine/wine64
  [ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
  wineserver=/usr/lib/wine/wineserver64
  [ -x "$wineserver" ] || wineserver=$(command -v wineserver)
}

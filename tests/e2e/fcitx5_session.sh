# A session bus and fcitx5 of their own, with keyboard-us and pinyin and no cloud look-ups.
# Sourced after x_session.sh; expects $out (logs) and $work (a scratch folder).
#   start_fcitx5 [ADDON...]   the addons named are disabled as well (clipboard, quickphrase)
#   pinyin_on                 waits until pinyin is the active input method of the focus;
#                             fails (status 1) when it never comes on
#   stop_fcitx5               ends fcitx5 and the session bus

start_fcitx5() {
  { read -r DBUS_SESSION_BUS_ADDRESS; read -r DBUS_PID; } < <(dbus-daemon --session --fork \
    --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS
  export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
  mkdir -p "$XDG_CONFIG_HOME/fcitx5"
  cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
PROFILE
  local disabled=cloudpinyin,notificationitem,notifications
  for addon in "$@"; do disabled=$disabled,$addon; done
  fcitx5 --disable="$disabled" -r >"$out/fcitx5.log" 2>&1 &
  fcitx=$!
  for _ in $(seq 100); do fcitx5-remote >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 1
}

# The program's input context reaches fcitx5 over D-Bus a moment after it has the focus, and
# pinyin loads a moment after fcitx5 answers.
pinyin_on() {
  for _ in $(seq 100); do
    fcitx5-remote -o 2>/dev/null || true
    [ "$(fcitx5-remote 2>/dev/null)" = 2 ] && [ "$(fcitx5-remote -n 2>/dev/null)" = pinyin ] && break
    sleep 0.2
  done
  [ "$(fcitx5-remote -n 2>/dev/null)" = pinyin ] || { echo "pinyin did not come on"; return 1; }
  sleep 0.3
}

# fcitx5 saves its settings as it ends: it is waited for before its folder goes.
stop_fcitx5() {
  [ -n "${fcitx:-}" ] && { kill "$fcitx" 2>/dev/null; wait "$fcitx" 2>/dev/null; } || true
  fcitx=""
  [ -n "${DBUS_PID:-}" ] && kill "$DBUS_PID" 2>/dev/null || true
  DBUS_PID=""
}

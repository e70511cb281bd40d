#!/usr/bin/env bash
# The README's pictures of the desktop: the status window's notification
# icon in its three states with its tip (normal, warning, error) and the
# desktop notification of a paper jam. The status window runs against the
# exchange file only (no printer) on an X server of the script's own (Xvfb),
# with the trayer panel as the notification area and Debian's xfce4-notifyd
# as the notification service on a session bus of the script's own; scrot
# takes the pictures. Nothing of the user's desktop is used or touched.
#   tools/screenshots.sh BUILD_DIR [OUT_DIR]      (OUT_DIR: docs/)
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: tools/screenshots.sh BUILD_DIR [OUT_DIR]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
bin=$build/bin
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "${2:-$here/docs}"
out=$(cd "${2:-$here/docs}" && pwd)
root=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT

# Polls a command for up to 30 s.
await() {
  for _ in $(seq 300); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "screenshots: gave up waiting for: $*" >&2
  return 1
}
nonEmpty() { [ -s "$1" ]; }

# The X server picks a free display and names it.
Xvfb -displayfd 4 -noreset -nolisten tcp -screen 0 1024x600x24 4>"$root/display" 2>"$root/xvfb.err" &
pids+=($!)
await nonEmpty "$root/display"
export DISPLAY=:$(head -n1 "$root/display")
await xdpyinfo
xsetroot -solid '#3b6e8f'

# The notification area at the top left, away from the notifications (top
# right) and the status window (bottom right).
trayer --edge top --align left --widthtype pixel --width 64 --heighttype pixel --height 32 \
  --tint 0x303030 --transparent true --alpha 0 2>"$root/trayer.err" &
pids+=($!)
await xdotool search --name '^panel$'

# A session bus with xfce4-notifyd on it (it shows a notification's
# actions as buttons).
dbus-daemon --session --nofork --address="unix:path=$root/bus" 2>"$root/bus.err" &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$root/bus
await test -S "$root/bus"
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config XDG_CACHE_HOME=$root/home/.cache
mkdir -p "$XDG_CONFIG_HOME"
notifyd=$(dpkg -L xfce4-notifyd | grep '/xfce4-notifyd$' | head -n1)
NO_AT_BRIDGE=1 "$notifyd" 2>"$root/notifyd.err" &
pids+=($!)
hasNotifications() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q 'boolean true'
}
await hasNotifications

# A root with the shipped status texts, the printer ready.
export QZ3317VT_ROOT=$root/qz QZ3317VT_USB=none QZ3317VT_UI=desktop
export XDG_RUNTIME_DIR=$root/runtime LSAN_OPTIONS=suppressions=$here/tests/support/toolkit_leaks.supp
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
"$bin/qz3317vt-root" init >/dev/null
exchange="$QZ3317VT_ROOT/Program Files/VARN/QZ3317VT/QZ3317VT_SMD.DAT"
status() {
  "$bin/qz3317vt-ini" set "$exchange" DRVSPA Printing "$1" >/dev/null
  "$bin/qz3317vt-ini" set "$exchange" DRVMSG msgCode "$2" >/dev/null
}
"$bin/qz3317vt-ini" set "$exchange" DRVSPA zPort USB001 >/dev/null

# The icon's place in the panel: its window's size and absolute position.
iconGeometry() {
  local panel
  panel=$(xdotool search --name '^panel$' | head -n1)
  xwininfo -tree -id "$panel" |
    sed -n 's/.*("QZ3317VT_PSM" "QZ3317VT_PSM")[[:space:]]*\([0-9]*\)x\([0-9]*\)+[-0-9]*+[-0-9]*[[:space:]]*+\([0-9]*\)+\([0-9]*\).*/\1 \2 \3 \4/p' |
    head -n1
}
iconShows() { [ -n "$(iconGeometry)" ]; }

# Each state in a run of its own (a tip shows at the first hover): the
# status in the exchange file, the monitor started and past its first tick,
# then the pointer over the icon until its tip shows. The last run stays.
shootIcon() {
  local name=$1 width height x y
  status "$2" "$3"
  xdotool mousemove 0 300
  "$bin/QZ3317VT_PSM" STM 2>>"$root/monitor.err" &
  monitor=$!
  pids+=("$monitor")
  await iconShows
  sleep 2.5
  read -r width height x y <<<"$(iconGeometry)"
  xdotool mousemove $((x + width / 2)) $((y + height / 2))
  sleep 2
  scrot --overwrite --autoselect 0,0,240,80 "$out/$name"
  echo "picture: $out/$name"
}
stopMonitor() {
  kill "$monitor"
  wait "$monitor" || true
}
shootIcon tray-normal.png 0 10001
stopMonitor
shootIcon tray-warning.png 0 10209
stopMonitor
shootIcon tray-error.png 1 44114

# The jam's notification, as the notification service shows it.
notificationWindow() { xdotool search --onlyvisible --class 'notifyd' | head -n1; }
await notificationWindow
xdotool mousemove 500 300
sleep 1
geometry=$(xwininfo -id "$(notificationWindow)")
x=$(sed -n 's/.*Absolute upper-left X:[[:space:]]*//p' <<<"$geometry")
y=$(sed -n 's/.*Absolute upper-left Y:[[:space:]]*//p' <<<"$geometry")
w=$(sed -n 's/.*Width:[[:space:]]*//p' <<<"$geometry")
h=$(sed -n 's/.*Height:[[:space:]]*//p' <<<"$geometry")
scrot --overwrite --autoselect "$((x - 8)),$((y - 8)),$((w + 16)),$((h + 16))" "$out/notification-jam.png"
echo "picture: $out/notification-jam.png"

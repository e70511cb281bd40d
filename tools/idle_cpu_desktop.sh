#!/usr/bin/env bash
# The CPU time and memory of idle "STM" monitors on the desktop host (Qt's
# offscreen platform), four side by side over the same span: desktop
# notifications on and off (win.ini Notifications=0), each with a ready
# status (window hidden) and with a standing paper jam (window shown, its
# notification kept). A session bus of the run's own carries a notification
# server (the tests' qz-notification-server), so the monitors with
# notifications on really talk to D-Bus.
#   tools/idle_cpu_desktop.sh RELEASE_BUILD_DIR [IDLE_SECONDS]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: tools/idle_cpu_desktop.sh RELEASE_BUILD_DIR [IDLE_SECONDS]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
idle=${2:-60}
bin=$build/bin
root=$(mktemp -d)
trap 'kill ${monitors[@]:-} ${server:-} ${bus:-} 2>/dev/null || true; rm -rf "$root"' EXIT
mkdir -p -m 0700 "$root/runtime"
export QZ3317VT_USB=sim XDG_RUNTIME_DIR=$root/runtime QT_QPA_PLATFORM=offscreen

echo "== idle STM monitors on the desktop host, side by side for ${idle} s: notifications on and off"
echo "   (win.ini Notifications=0), a ready status (window hidden) and a standing paper jam (window shown)"
# A session bus of the run's own with a notification server on it, so that
# the monitors with notifications on really talk to D-Bus.
dbus-daemon --session --nofork --print-address=4 --address="unix:path=$root/bus" 4>"$root/bus-address" 2>/dev/null &
bus=$!
until [ -s "$root/bus-address" ]; do sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$root/bus-address")
# The server ends at the end of its input; the run keeps it open.
mkfifo "$root/server-input"
exec 5<>"$root/server-input"
"$bin/qz-notification-server" <"$root/server-input" >"$root/notifications.log" 2>/dev/null &
server=$!
until grep -q '^ready$' "$root/notifications.log"; do sleep 0.1; done

cases=("ready on" "ready off" "jam on" "jam off")
monitors=()
for case in "${cases[@]}"; do
  read -r status switch <<<"$case"
  dir="$root/$status-$switch"
  mkdir -p "$dir/Program Files/VARN/QZ3317VT" "$dir/Windows"
  code=10001 printing=0
  [ "$status" = jam ] && code=44114 printing=1
  printf '[DRVSPA]\r\nzPort=USB001\r\nPrinting=%s\r\n[DRVMSG]\r\nmsgCode=%s\r\n' "$printing" "$code" \
    >"$dir/Program Files/VARN/QZ3317VT/QZ3317VT_SMD.DAT"
  [ "$switch" = off ] && printf '[DRVSTM_QZ3317VT]\r\nNotifications=0\r\n' >"$dir/Windows/win.ini"
  QZ3317VT_ROOT=$dir QZ3317VT_UI=desktop "$bin/QZ3317VT_PSM" STM </dev/null >/dev/null 2>&1 &
  monitors+=($!)
done
sleep 3
# CPU time of all a process's threads in nanoseconds (the scheduler's own
# count: /proc's user and system times step in 10 ms ticks, too coarse for
# a process that is idle).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END {print ns}'; }
before=()
for pid in "${monitors[@]}"; do before+=("$(cpu_ns "$pid")"); done
sleep "$idle"
after=()
for pid in "${monitors[@]}"; do after+=("$(cpu_ns "$pid")"); done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %-14s %10s %10s %12s\n' status notifications "CPU s" "% core" "RSS MiB"
for i in "${!cases[@]}"; do
  read -r status switch <<<"${cases[$i]}"
  rss=$(awk '/VmRSS/ {print $2}' "/proc/${monitors[$i]}/status")
  awk -v ns=$((after[i] - before[i])) -v s="$idle" -v rss="$rss" -v st="$status" -v sw="$switch" 'BEGIN {
    printf "%-10s %-14s %10.4f %10.3f %12.1f\n", st, sw, ns / 1e9, 100 * ns / 1e9 / s, rss / 1024 }'
done
for pair in "0 1" "2 3"; do
  read -r on off <<<"$pair"
  awk -v on=$((after[on] - before[on])) -v off=$((after[off] - before[off])) -v st="${cases[$on]% *}" 'BEGIN {
    printf "%s: on / off = %.2f\n", st, (off > 0 ? on / off : 0) }'
done
echo "notifications the server was sent: $(grep -c '^notify ' "$root/notifications.log")"

#!/usr/bin/env bash
# Printing in the demo: a private cupsd on loopback (tools/private_cupsd.sh)
# with the printer's backend, filter and PPD, a queue made from the PPD for
# the running simulated printer of ROOT (its scenario file SCENARIO is
# rewritten here), and the bridge playing the driver. A two-page PDF made
# with Ghostscript is printed with lp; the printer jams after the first
# page, and the jam is cleared once the status window showed it. At the end
# the page images, the printer's job log, CUPS's page log and the usage log
# row are shown; cupsd and the bridge are ended by their pids.
#
#   tools/demo_printing.sh BUILD_DIR ROOT_DIR SCENARIO
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 BUILD_DIR ROOT_DIR SCENARIO" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
bin=$build/bin
root=$(cd "$2" && pwd)
scenario=$3
export QZ3317VT_ROOT=$root QZ3317VT_USB=sim QZ3317VT_UI=headless QZ3317VT_UI_TICKS=driven
# The machine's own system bus stays out: the bridge polls the private cupsd.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$root/no-system-bus
exchange="$root/Program Files/VARN/QZ3317VT/QZ3317VT_SMD.DAT"
export PATH=$PATH:/usr/sbin:/sbin
rewrite() { printf '%b' "$1" >"$scenario.new"; mv "$scenario.new" "$scenario"; }
msg_code() { "$bin/qz3317vt-ini" get "$exchange" DRVMSG msgCode 2>/dev/null || true; }
msg_code_is() { [ "$(msg_code)" = "$1" ]; }
# CSV has CR LF line ends; the terminal wants LF.
export_rows() { "$bin/qz3317vt-logdb" export PRINTDOC --csv | tr -d '\r'; }
print_rows() { export_rows | tail -n +2; }
rows_more_than() { [ "$(print_rows | wc -l)" -gt "$1" ]; }

# Waits up to two minutes for the command to succeed; fails the demo when
# it does not, naming what it waited for.
wait_for() {
  local what=$1; shift
  for _ in $(seq 1200); do "$@" && return 0; sleep 0.1; done
  echo "(gave up waiting for $what; the logs: $cups_log/error_log, $root/bridge.err)" >&2
  return 1
}

. "$(dirname "$0")/private_cupsd.sh"
bridge_PID=
stop_all() {
  if [ -n "$bridge_PID" ]; then
    kill -TERM "$bridge_PID" 2>/dev/null || true
    wait "$bridge_PID" 2>/dev/null || true
  fi
  private_cupsd_stop
}
trap stop_all EXIT

echo "== a private cupsd on loopback with the backend qz3317vt, the filter rastertoqz3317vt and the PPD"
private_cupsd_start "$root/.cupsd" "$bin/qz3317vt" "$bin/rastertoqz3317vt" "$build/share/ppd/qz3317vt.ppd" \
  "QZ3317VT_ROOT=$root" QZ3317VT_USB=sim
echo "cupsd at $cups_server (pid $cups_pid), its logs in $cups_log"
lpinfo -h "$cups_server" -m | grep qz3317vt
uri=qz3317vt://QZ3317VT/sim%3A1%3A7
echo "\$ lpadmin -p QZ3317VT -E -v $uri -m qz3317vt/qz3317vt.ppd"
lpadmin -h "$cups_server" -p QZ3317VT -E -v "$uri" -m qz3317vt/qz3317vt.ppd

echo "== qz3317vt-bridge plays the driver for the queue"
"$bin/qz3317vt-ini" set "$exchange" DRVMSG msgCode 0
coproc bridge { exec "$bin/qz3317vt-bridge" --server "$cups_server" --active-poll 50 --idle-poll 200 \
  2>"$root/bridge.err"; }
wait_for "the bridge's first status" msg_code_is 10001
echo "msgCode=$(msg_code)"

# Reads the next line the status window wrote into `line`; a window
# silent for a minute fails the demo.
window_line() {
  IFS= read -t 60 -r line <&"${bridge[0]}" && return 0
  echo "(the status window wrote nothing for a minute; the bridge's log: $root/bridge.err)" >&2
  exit 1
}
sync=0
# Sends one input line to the status window the bridge started and prints
# what the window wrote for it.
window() {
  sync=$((sync + 1))
  echo "   input: $1"
  printf '%s\nsync %d\n' "$1" "$sync" >&"${bridge[1]}"
  while window_line && [ "$line" != "sync $sync" ]; do echo "     | $line"; done
}

echo "== a two-page PDF, made with Ghostscript"
document=$root/two-pages.pdf
{
  echo '%!PS'
  echo '<< /PageSize [595 842] >> setpagedevice'
  for page in 1 2; do
    echo "/Helvetica-Bold findfont 28 scalefont setfont 72 760 moveto (QZ3317VT demo, page $page of 2) show"
    echo '/Times-Roman findfont 14 scalefont setfont'
    echo '0 1 9 { /i exch def 72 720 i 20 mul sub moveto (The quick brown fox jumps over the lazy dog.) show } for'
    echo "0.$((page * 3)) setgray 72 200 450 300 rectfill showpage"
  done
} >"$root/two-pages.ps"
gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -sOutputFile="$document" "$root/two-pages.ps"
ls -l "$document"

echo "== the printer will jam after the first page; lp prints the PDF"
# The jam stays until the demo clears it, once the window has shown it
# (job.clear-after-ms would clear it on a clock, and a slow machine could
# miss it).
rewrite 'job.raise = 44114\njob.raise-name = Jam\njob.raise-after-pages = 1\n'
rows_before=$(print_rows | wc -l)
echo "\$ lp -d QZ3317VT -t 'Demo report' two-pages.pdf"
lp -h "$cups_server" -d QZ3317VT -t "Demo report" "$document"

echo "== the jam on the second page: the queue's state and the status window's lines"
wait_for "the jam in msgCode" msg_code_is 44114
echo "msgCode=$(msg_code)"
lpstat -h "$cups_server" -l -p QZ3317VT | grep -E 'Alerts|printer QZ3317VT' || true
window tick

echo "== the jam is cleared; the job goes on"
rewrite ''
wait_for "the job's end at the printer" grep -qs completed "$root/.usb-sim/jobs.log"
wait_for "the status after the job" msg_code_is 10001
window tick
# The tray menu's "退出" ends the window.
window "icon rclick"
echo "   input: pick 32774"
printf 'pick 32774\n' >&"${bridge[1]}"
while window_line; do
  echo "     | $line"
  [[ $line == end* ]] && break
done

echo "== the page images the printer made (.usb-sim/pages/)"
ls -l "$root/.usb-sim/pages/"
echo "== the printer's job log (.usb-sim/jobs.log)"
cat "$root/.usb-sim/jobs.log"
echo "== CUPS's page log"
wait_for "the job in CUPS's page log" grep -qs ' total ' "$cups_log/page_log"
grep ' total ' "$cups_log/page_log"
echo "== the usage log row the bridge had QZ3317VT_EXEPrintLog record (qz3317vt-logdb export PRINTDOC)"
wait_for "the usage log row" rows_more_than "$rows_before"
export_rows | head -n 1
print_rows | tail -n +$((rows_before + 1))
echo "== what the bridge logged"
cat "$root/bridge.err"

#!/usr/bin/env bash
# Whole-process figures of the desktop host, side by side in one hyperfine
# run: the one-shot programs (which never load the toolkit) against a
# trivial program, and a status window and the setup dialog from start to
# their first paint on Qt's offscreen platform; then the idle status
# windows' CPU time and memory (tools/idle_cpu_desktop.sh).
#   tools/bench_desktop.sh RELEASE_BUILD_DIR [IDLE_SECONDS]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: tools/bench_desktop.sh RELEASE_BUILD_DIR [IDLE_SECONDS]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
idle=${2:-60}
bin=$build/bin
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

record="$root/Program Files/VARN/QZ3317VT"
mkdir -p "$record" "$root/Windows" "$root/ProgramData/VARN/QZ3317VT" -m 0700 "$root/runtime"
printf '[DRVSPA]\r\nzPort=USB001\r\nPrinting=1\r\n[DRVMSG]\r\nmsgCode=44114\r\n' >"$record/QZ3317VT_SMD.DAT"
export QZ3317VT_ROOT=$root QZ3317VT_USB=sim XDG_RUNTIME_DIR=$root/runtime QT_QPA_PLATFORM=offscreen
"$bin/qz3317vt-logdb" init >/dev/null
printf '[PRINT]\r\nUserName=bench\r\nPageNum=3\r\n' >>"$record/QZ3317VT_SMD.DAT"

echo "== whole processes; the status window ends after its first paint"
hyperfine -N --warmup 5 --runs 40 \
  "$bin/qz3317vt-trivial" \
  "$bin/QZ3317VT_PSM JBG" \
  "$bin/QZ3317VT_EXEPrintLog PrintLog" \
  "env QZ3317VT_UI=desktop QZ3317VT_UI_SNAPSHOT=$root/first-paint.png $bin/QZ3317VT_PSM STM" \
  "env QZ3317VT_UI=desktop QZ3317VT_UI_SNAPSHOT=$root/setup.png $bin/lan_setter"

bash "$(dirname "$0")/idle_cpu_desktop.sh" "$build" "$idle"

#!/usr/bin/env bash
# `cmake --install` of a build tree into a staging folder: every program and
# tool of the program list lands in bin/ and nothing else does, the desktop
# module where the installed programs look for it, the udev rule in its
# rules folder (outside the prefix), and an install that cannot write the
# rule still succeeds and says so.
#
#   install_test.sh SOURCE_DIR BUILD_DIR BINDIR DIR/PROGRAM...
# (each program's place under the prefix, from the program list)
set -euo pipefail
source=$1 build=$2 bindir=$3
shift 3
programs=("$@")
[ ${#programs[@]} -gt 0 ] || { echo "no programs given" >&2; exit 1; }
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

fail() { echo "$1" >&2; exit 1; }

DESTDIR=$stage/full cmake --install "$build" --prefix /opt/qz >"$stage/full.log"
for program in "${programs[@]}"; do
  [ -x "$stage/full/opt/qz/$program" ] || fail "not installed: $program"
done
# Nothing lands in bin/ outside the program list, whose programs the
# --help and --version tests run.
for installed in "$stage/full/opt/qz/$bindir"/*; do
  name=$bindir/$(basename "$installed")
  printf '%s\n' "${programs[@]}" | grep -qxF "$name" || fail "$name is installed but not on the program list"
done
rule=$stage/full/etc/udev/rules.d/70-qz3317vt.rules
cmp -s "$rule" "$source/packaging/70-qz3317vt.rules" || fail "udev rule not installed at $rule"
grep -q 'ATTR{idVendor}=="7a3c", ATTR{idProduct}=="5b21"' "$rule" || fail "the rule names another device"

# The CUPS backend in CUPS's own backend folder (outside the prefix), for
# cupsd to run as root: owner-only rights; the resource texts in share/.
backend=$stage/full$(sed -n 's/^QZ_CUPS_BACKEND_DIR:PATH=//p' "$build/CMakeCache.txt")/qz3317vt
[ -x "$backend" ] || fail "the CUPS backend is not installed at $backend"
[ "$(stat -c %a "$backend")" = 700 ] || fail "the CUPS backend has mode $(stat -c %a "$backend"), not 700"
cmp -s "$stage/full/opt/qz/share/qz3317vt/QZ3317VT_RES.DAT" "$source/packaging/QZ3317VT_RES.DAT" ||
  fail "the resource texts are not installed in share/qz3317vt"
# The installed root tool finds them beside itself.
QZ3317VT_ROOT=$stage/root "$stage/full/opt/qz/bin/qz3317vt-root" init >"$stage/root.log" ||
  fail "qz3317vt-root init failed: $(cat "$stage/root.log")"
cmp -s "$stage/root/Windows/System32/spool/drivers/x64/3/QZ3317VT_RES.DAT" "$source/packaging/QZ3317VT_RES.DAT" ||
  fail "qz3317vt-root init did not place the installed resource texts"

# The installed monitor finds the installed desktop module (the build's
# module beside the build's programs is out of its reach): on Qt's
# offscreen platform its window saves its picture and ends.
run=$stage/run
mkdir -p "$run"
QZ3317VT_ROOT=$run QZ3317VT_USB=sim QZ3317VT_UI=desktop QZ3317VT_UI_TICKS=driven \
  QT_QPA_PLATFORM=offscreen \
  QZ3317VT_UI_SNAPSHOT=$run/window.png XDG_RUNTIME_DIR=$run \
  LSAN_OPTIONS=suppressions=$source/tests/support/toolkit_leaks.supp \
  "$stage/full/opt/qz/bin/QZ3317VT_PSM" STM </dev/null >"$run/out" 2>"$run/err" ||
  fail "the installed monitor failed: $(cat "$run/err")"
[ -s "$run/window.png" ] || fail "the installed monitor did not find its desktop module: $(cat "$run/err")"

# A file where the rules folder should be: the rule is skipped, the rest
# installed, and the install still ends well.
mkdir -p "$stage/blocked/etc/udev"
: >"$stage/blocked/etc/udev/rules.d"
DESTDIR=$stage/blocked cmake --install "$build" --prefix /opt/qz >"$stage/blocked.log" ||
  fail "an unwritable rules folder failed the install"
grep -q "Skipped .*/70-qz3317vt.rules: not writable" "$stage/blocked.log" || fail "no word about the skipped rule"
[ -x "$stage/blocked/opt/qz/${programs[0]}" ] || fail "the programs were not installed"
echo "installed and checked"

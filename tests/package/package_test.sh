#!/usr/bin/env bash
# The Debian package that `make package` built: its contents against the
# layout (programs, the CUPS backend, filter and PPD, the resource texts,
# the desktop module, the udev rule, desktop entries and icons, the
# autostart entry, a man page for each program), its dependencies, lintian
# (no error; each warning named in the README), and an install into a
# throwaway root with `dpkg --root` (no chroot can be made here): the
# programs answer --version, man finds each page, a private cupsd on
# loopback finds the backend (lpinfo -v, against the simulated printer) and
# the PPDs (lpinfo -m), and removal leaves nothing of the package behind.
#
#   package_test.sh SOURCE_DIR PACKAGE_DIR PROGRAM...
set -euo pipefail
source=$1 packages=$2
shift 2
programs=("$@")
[ ${#programs[@]} -gt 0 ] || { echo "no programs given" >&2; exit 1; }

fail() { echo "FAIL: $1" >&2; exit 1; }

debs=("$packages"/qz3317vt_*.deb)
[ -f "${debs[0]}" ] || fail "no package in $packages: run make package first"
[ ${#debs[@]} -eq 1 ] || fail "more than one package in $packages: ${debs[*]}"
deb=${debs[0]}
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
work=$(mktemp -d)
# cupsd runs its helpers (cups-driverd) as an unprivileged user.
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT

# Contents: "MODE PATH" per file, symbolic links as files.
dpkg-deb --fsys-tarfile "$deb" | tar -tvf - |
  awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $1, $6 }' >"$work/files"
has() {  # has MODE PATH
  grep -qxF -- "$1 $2" "$work/files" || fail "$2 is not in the package with mode $1: $(grep -F " $2" "$work/files" || true)"
}
backend=qz3317vt
for program in "${programs[@]}"; do
  if [ "$program" = "$backend" ]; then
    # cupsd runs the backend as root only at 0700.
    has -rwx------ /usr/lib/cups/backend/$program
    has -rw-r--r-- /usr/share/man/man8/$program.8.gz
  elif [ "$program" = rastertoqz3317vt ]; then
    has -rwxr-xr-x /usr/lib/cups/filter/$program
    has -rw-r--r-- /usr/share/man/man8/$program.8.gz
  else
    has -rwxr-xr-x /usr/bin/$program
    has -rw-r--r-- /usr/share/man/man1/$program.1.gz
  fi
done
has -rw-r--r-- /usr/share/qz3317vt/QZ3317VT_RES.DAT
has -rw-r--r-- /usr/lib/$triplet/qz3317vt/qz3317vt_ui_desktop.so
has -rw-r--r-- /usr/lib/udev/rules.d/70-qz3317vt.rules
has -rw-r--r-- /etc/xdg/autostart/qz3317vt-bridge.desktop
for app in QZ3317VT_PSM lan_setter; do
  has -rw-r--r-- /usr/share/applications/$app.desktop
  has -rw-r--r-- /usr/share/icons/hicolor/scalable/apps/$app.svg
done
# Every file lies in one of the layout's folders; a filter or PPD, when the
# build has one, where CUPS looks for it.
layout="^/usr/bin/[^/]+$|^/usr/lib/cups/(backend|filter)/[^/]+$|^/usr/share/ppd/"
layout+="|^/usr/share/qz3317vt/|^/usr/lib/$triplet/qz3317vt/[^/]+$|^/usr/lib/udev/rules.d/[^/]+$"
layout+="|^/usr/share/(applications|icons|man|doc/qz3317vt)/|^/etc/xdg/autostart/[^/]+$"
stray=$(cut -d' ' -f2 "$work/files" | grep -Ev "$layout" || true)
[ -z "$stray" ] || fail "files outside the layout: $stray"
while read -r mode path; do
  case $path in
    /usr/lib/cups/filter/*) [ "$mode" = -rwxr-xr-x ] || fail "filter $path has mode $mode" ;;
    *.ppd | *.ppd.gz) case $path in /usr/share/ppd/*) ;; *) fail "PPD $path outside /usr/share/ppd" ;; esac ;;
  esac
done <"$work/files"
# Each man page of the tree is in the package.
for page in "$source"/docs/man/*.[18]; do
  name=$(basename "$page")
  grep -qF " /usr/share/man/man${name##*.}/$name.gz" "$work/files" || fail "man page $name not packaged"
done

# What the programs link, and the print server the backend needs.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libcups2 libusb-1.0-0 libqt6widgets6 cups-daemon; do
  [[ $depends =~ (^|, )$needed( |,|$) ]] || fail "Depends lacks $needed: $depends"
done

# lintian: no error; each warning's tag is named in the README.
lintian --tag-display-limit 0 --fail-on error "$deb" >"$work/lintian" 2>&1 ||
  fail "lintian reports errors: $(cat "$work/lintian")"
for tag in $(sed -n 's/^W: [^:]*: \([^ ]*\).*/\1/p' "$work/lintian" | sort -u); do
  grep -qF "\`$tag\`" "$source/README.md" || fail "lintian warning $tag is not explained in the README: $(cat "$work/lintian")"
done

# Install into a throwaway root. The maintainer scripts run outside it
# (DPKG_ROOT set), the programs' libraries are this machine's.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg_root() { dpkg --root="$root" --force-script-chrootless --force-depends --force-not-root --log=/dev/null "$@"; }
dpkg_root -i "$deb" >"$work/install.log" 2>&1 || fail "dpkg -i: $(cat "$work/install.log")"
[ "$(stat -c %a "$root/usr/lib/cups/backend/$backend")" = 700 ] || fail "installed backend not at 0700"
for program in "${programs[@]}"; do
  case $program in
    "$backend") file=$root/usr/lib/cups/backend/$program section=8 ;;
    rastertoqz3317vt) file=$root/usr/lib/cups/filter/$program section=8 ;;
    *) file=$root/usr/bin/$program section=1 ;;
  esac
  version=$("$file" --version 2>&1) || fail "$program --version failed: $version"
  [[ $version == *0.1* ]] || fail "$program --version says: $version"
  man -w -M "$root/usr/share/man" "$section" "$program" >/dev/null 2>&1 || fail "man -w finds no page for $program"
done
# The installed monitor finds the installed desktop module.
run=$work/run
mkdir -p "$run"
QZ3317VT_ROOT=$run QZ3317VT_USB=sim QZ3317VT_UI=desktop QZ3317VT_UI_TICKS=driven QT_QPA_PLATFORM=offscreen \
  QZ3317VT_UI_SNAPSHOT=$run/window.png XDG_RUNTIME_DIR=$run \
  "$root/usr/bin/QZ3317VT_PSM" STM </dev/null >"$run/out" 2>"$run/err" || fail "installed monitor: $(cat "$run/err")"
[ -s "$run/window.png" ] || fail "the installed monitor did not find its desktop module: $(cat "$run/err")"

# cupsd finds what the package installed: a private cupsd on loopback whose
# backend, filter and PPD folders are the throwaway root's lists the
# simulated printer (started from the root) under the backend's URI, and
# the package's PPDs, if it has any, among the drivers.
cups=$work/cups
mkdir -p "$cups/root" "$cups/bin/daemon" "$cups/data" "$cups/spool" "$cups/cache" "$cups/state" "$cups/log"
ln -s "$root/usr/lib/cups/backend" "$cups/bin/backend"
mkdir -p "$root/usr/lib/cups/filter" "$root/usr/share/ppd"
ln -s "$root/usr/lib/cups/filter" "$cups/bin/filter"
ln -s "$root/usr/share/ppd" "$cups/data/model"
for data in /usr/share/cups/*; do
  [ "$(basename "$data")" = model ] || ln -s "$data" "$cups/data/"
done
ln -s /usr/lib/cups/driver "$cups/bin/driver"
for daemon in cups-deviced cups-driverd cups-exec; do ln -s "/usr/lib/cups/daemon/$daemon" "$cups/bin/daemon/"; done
sim=$work/sim
mkdir -p "$sim"
"$root/usr/bin/qz3317vt-printer" --root "$sim" >"$work/printer.out" 2>"$work/printer.err" &
printer_pid=$!
port=0
for candidate in $(shuf -i 20000-60000 -n 20); do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
[ "$port" != 0 ] || fail "no free loopback port"
cat >"$cups/root/cups-files.conf" <<CONF
ServerRoot $cups/root
ServerBin $cups/bin
DataDir $cups/data
RequestRoot $cups/spool
TempDir $cups/spool
CacheDir $cups/cache
StateDir $cups/state
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
Printcap $cups/state/printcap
FatalErrors none
SetEnv QZ3317VT_ROOT $sim
SetEnv QZ3317VT_USB sim
CONF
printf 'Listen 127.0.0.1:%s\nLogLevel debug\nBrowsing No\nWebInterface No\nDefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n' \
  "$port" >"$cups/root/cupsd.conf"
/usr/sbin/cupsd -f -c "$cups/root/cupsd.conf" -s "$cups/root/cups-files.conf" >"$cups/log/out" 2>&1 &
cupsd_pid=$!
trap 'kill "$cupsd_pid" "$printer_pid" 2>/dev/null || true; wait || true; rm -rf "$work"' EXIT
for _ in $(seq 500); do
  lpstat -h "127.0.0.1:$port" -r >/dev/null 2>&1 && grep -q ready "$work/printer.out" && break
  kill -0 "$cupsd_pid" 2>/dev/null || fail "cupsd ended: $(cat "$cups/log/out" "$cups/log/error_log" 2>/dev/null)"
  sleep 0.02
done
lpstat -h "127.0.0.1:$port" -r >/dev/null 2>&1 || fail "cupsd does not answer on port $port"
grep -q ready "$work/printer.out" || fail "the simulated printer is not ready: $(cat "$work/printer.err")"
devices=$(lpinfo -h "127.0.0.1:$port" -v 2>&1) || fail "lpinfo -v: $devices"
grep -q '^direct qz3317vt://QZ3317VT/' <<<"$devices" || fail "lpinfo -v does not list the printer: $devices"
drivers=$(lpinfo -h "127.0.0.1:$port" -m 2>&1) || fail "lpinfo -m: $drivers: $(grep -i "driverd" "$cups/log/error_log" | tail -8)"
for ppd in $(cd "$root/usr/share/ppd" && find . -name '*.ppd*' | sed 's|^\./||'); do
  grep -q "$ppd" <<<"$drivers" || fail "lpinfo -m does not list $ppd: $drivers"
done
kill "$cupsd_pid" "$printer_pid"
wait "$cupsd_pid" "$printer_pid" 2>/dev/null || true
rm -f "$cups/bin/backend" "$cups/bin/filter" "$cups/data/model"
rmdir "$root/usr/lib/cups/filter" "$root/usr/share/ppd" 2>/dev/null || true

# Removal: only the conffile (the autostart entry, kept by dpkg -r as for
# every package) stays; purge takes it too. Nothing else of the package.
dpkg_root -r qz3317vt >"$work/remove.log" 2>&1 || fail "dpkg -r: $(cat "$work/remove.log")"
left=$(cd "$root" && find . -path ./var -prune -o ! -type d -print | sed 's/^\.//')
[ "$left" = /etc/xdg/autostart/qz3317vt-bridge.desktop ] || fail "dpkg -r left: $left"
dpkg_root --purge qz3317vt >"$work/purge.log" 2>&1 || fail "dpkg --purge: $(cat "$work/purge.log")"
left=$(cd "$root" && find . -path ./var -prune -o -print | sed 's/^\.//' | grep -v '^$' || true)
[ -z "$left" ] || fail "dpkg --purge left: $left"
echo "package checked: $deb"

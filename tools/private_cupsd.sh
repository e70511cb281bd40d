# Sourced by the demo: a private CUPS server in a folder of the caller's, on
# a free loopback port, with the printer's backend, filter and PPD installed
# into its own folders beside Debian's filters (cups-filters, ghostscript).
# It never touches the system's print server, its spool or its queues.
# Debian's cups-daemon and cups-client provide the programs.
#
#   private_cupsd_start FOLDER BACKEND FILTER PPD [NAME=VALUE ...]
#       starts it; each NAME=VALUE goes into the environment of its filters
#       and backends (SetEnv). Sets cups_server (127.0.0.1:PORT, for the
#       clients' -h and the bridge's --server), cups_pid and cups_log (the
#       folder of error_log and page_log); the backend is the scheme named
#       after its file, the PPD is model qz3317vt/<its file name>. Returns
#       1, saying why on standard output, when it cannot start.
#   private_cupsd_stop
#       SIGTERM to the server by its pid, and waits for its end.

private_cupsd_start() {
  local folder=$1 backend=$2 filter=$3 ppd=$4
  shift 4
  local cupsd serverbin datadir port= candidate
  cupsd=$(PATH=$PATH:/usr/sbin:/sbin command -v cupsd || true)
  if [ -z "$cupsd" ]; then
    echo "(no cupsd here: install Debian's cups-daemon)"
    return 1
  fi
  serverbin=$(cups-config --serverbin 2>/dev/null || echo /usr/lib/cups)
  datadir=$(cups-config --datadir 2>/dev/null || echo /usr/share/cups)
  for _ in $(seq 50); do
    candidate=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
  done
  if [ -z "$port" ]; then
    echo "(no free loopback port for the private cupsd)"
    return 1
  fi

  rm -rf "$folder"
  mkdir -p "$folder"/{root,spool,cache,state,log,bin/backend,bin/filter,bin/daemon,data/model/qz3317vt}
  # Run as root, cupsd runs the filters as its unprivileged user: they must
  # reach the folder, and the driver cache must take their writes.
  chmod 755 "$folder" "$folder/bin" "$folder/bin/filter" "$folder/data"
  chmod 777 "$folder/cache"
  # A backend without rights for others runs as root, which the printer's
  # interface needs.
  install -m 0700 "$backend" "$folder/bin/backend/$(basename "$backend")"
  local entry
  for entry in "$serverbin"/filter/*; do ln -s "$entry" "$folder/bin/filter/"; done
  install -m 0755 "$filter" "$folder/bin/filter/$(basename "$filter")"
  for entry in cups-exec cups-deviced cups-driverd; do ln -s "$serverbin/daemon/$entry" "$folder/bin/daemon/"; done
  # The data folder: the system's, with our model beside its own.
  for entry in "$datadir"/*; do
    [ "$(basename "$entry")" = model ] || ln -s "$entry" "$folder/data/"
  done
  install -m 0644 "$ppd" "$folder/data/model/qz3317vt/"
  if [ "$(id -u)" = 0 ] && ! setpriv --reuid=lp --regid=lp --clear-groups -- test -x "$folder/bin/filter"; then
    echo "(cupsd runs its filters as user lp, who cannot reach $folder: let others enter its parent folders)"
    return 1
  fi

  {
    echo "ServerRoot $folder/root"
    echo "ServerBin $folder/bin"
    echo "DataDir $folder/data"
    echo "RequestRoot $folder/spool"
    echo "TempDir $folder/spool"
    echo "CacheDir $folder/cache"
    echo "StateDir $folder/state"
    echo "ErrorLog $folder/log/error_log"
    echo "AccessLog $folder/log/access_log"
    echo "PageLog $folder/log/page_log"
    echo "Printcap $folder/state/printcap"
    echo "FatalErrors none"
    local setting
    for setting in "$@"; do echo "SetEnv ${setting%%=*} ${setting#*=}"; done
  } >"$folder/root/cups-files.conf"
  cat >"$folder/root/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
Browsing No
WebInterface No
LogLevel info
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

  "$cupsd" -f -c "$folder/root/cupsd.conf" -s "$folder/root/cups-files.conf" \
    >"$folder/log/cupsd.out" 2>&1 &
  cups_pid=$!
  cups_server=127.0.0.1:$port
  cups_log=$folder/log
  for _ in $(seq 400); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
    kill -0 "$cups_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "(the private cupsd did not start: see $folder/log/error_log and $folder/log/cupsd.out)"
  private_cupsd_stop
  return 1
}

private_cupsd_stop() {
  if [ -n "${cups_pid:-}" ]; then
    kill -TERM "$cups_pid" 2>/dev/null || true
    wait "$cups_pid" 2>/dev/null || true
    cups_pid=
  fi
}

#!/usr/bin/env bash
# The usage report in the demo: the HTML page of the usage log under ROOT
# from the local file, and, when a private PostgreSQL server can start
# (Debian's postgresql), the same rows synced into it and the page made
# from the server. The server lives in ROOT/.postgres on a free loopback
# port, runs as `nobody` when the demo runs as root, and is stopped by its
# pid at the end.
#
#   tools/demo_central.sh BUILD_DIR ROOT_DIR
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR ROOT_DIR" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)/bin
root=$(cd "$2" && pwd)
export QZ3317VT_ROOT=$root
logdb() { "$bin/qz3317vt-logdb" "$@"; }

echo "== qz3317vt-logdb report --html: the local usage log as a page"
logdb report --html "$root/usage-report.html"

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$pgbin" ] || [ ! -x "$pgbin/initdb" ]; then
  echo "(no PostgreSQL server here: install Debian's postgresql for the central store)"
  exit 0
fi
as_server_user=()
if [ "$(id -u)" = 0 ]; then as_server_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --); fi

# A port nobody listens on.
port=
for _ in $(seq 50); do
  candidate=$((20000 + RANDOM % 20000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done

cluster=$root/.postgres
rm -rf "$cluster"
mkdir -p "$cluster/data"
chmod 755 "$cluster"
[ "$(id -u)" = 0 ] && chown nobody:nogroup "$cluster/data"
if [ -z "$port" ] || ! "${as_server_user[@]}" "$pgbin/initdb" -D "$cluster/data" -U postgres -A trust \
    -E UTF8 --locale=C.UTF-8 -N >"$cluster/initdb.log" 2>&1; then
  echo "(the private PostgreSQL server could not be made: see $cluster/initdb.log)"
  exit 0
fi
"${as_server_user[@]}" "$pgbin/postgres" -D "$cluster/data" -p "$port" -c listen_addresses=127.0.0.1 \
  -c unix_socket_directories= -c fsync=off >"$cluster/server.log" 2>&1 &
server=$!
trap 'kill -INT $server 2>/dev/null; wait $server 2>/dev/null || true' EXIT
settings="host=127.0.0.1 port=$port user=postgres dbname=postgres"
for _ in $(seq 200); do "$pgbin/pg_isready" -q -d "$settings" && break; sleep 0.05; done
if ! "$pgbin/pg_isready" -q -d "$settings"; then
  echo "(the private PostgreSQL server did not start: see $cluster/server.log)"
  exit 0
fi

echo "== qz3317vt-logdb init --server: the central store on a private PostgreSQL server"
logdb init --server "$settings"
echo "== qz3317vt-logdb sync --server ... --remember"
logdb sync --server "$settings" --remember
echo "== qz3317vt-logdb status"
logdb status | sed -n '/^central store/,$p'
echo "== qz3317vt-logdb summary --by computer --server ..."
logdb summary --by computer --server "$settings"
echo "== qz3317vt-logdb report --html --server: the central store as a page"
logdb report --html "$root/usage-report-central.html" --server "$settings"

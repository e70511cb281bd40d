#!/usr/bin/env bash
# The usage report in the demo: the HTML page of the usage log under ROOT
# from the local file, and, when a private PostgreSQL server can start
# (Debian's postgresql), the same rows synced into it and the page made
# from the server. The server (tools/private_postgres.sh) lives in
# ROOT/.postgres and is stopped by its pid at the end.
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

. "$(dirname "$0")/private_postgres.sh"
trap private_postgres_stop EXIT
private_postgres_start "$root/.postgres" || exit 0
settings=$pg_settings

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

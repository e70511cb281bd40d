# Sourced by the demo and the benchmarks: a private PostgreSQL server in a
# folder of the caller's, on a free loopback port, as `nobody` when run as
# root (PostgreSQL refuses root). Debian's postgresql provides the programs.
#
#   private_postgres_start FOLDER   sets pg_settings, pg_bin and pg_server
#                                   (the pid); returns 1, saying why on
#                                   standard output, when it cannot start
#   private_postgres_stop           fast shutdown by the pid

private_postgres_start() {
  local folder=$1 port= candidate
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$pg_bin" ] || [ ! -x "$pg_bin/initdb" ]; then
    echo "(no PostgreSQL server here: install Debian's postgresql)"
    return 1
  fi
  local as_user=()
  if [ "$(id -u)" = 0 ]; then as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --); fi
  for _ in $(seq 50); do
    candidate=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
  done
  rm -rf "$folder"
  mkdir -p "$folder/data"
  chmod 755 "$folder"
  if [ "$(id -u)" = 0 ]; then chown nobody:nogroup "$folder/data"; fi
  if [ -z "$port" ] || ! "${as_user[@]}" "$pg_bin/initdb" -D "$folder/data" -U postgres -A trust \
      -E UTF8 --locale=C.UTF-8 -N >"$folder/initdb.log" 2>&1; then
    echo "(the private PostgreSQL server could not be made: see $folder/initdb.log)"
    return 1
  fi
  "${as_user[@]}" "$pg_bin/postgres" -D "$folder/data" -p "$port" -c listen_addresses=127.0.0.1 \
    -c unix_socket_directories= -c max_connections=120 >"$folder/server.log" 2>&1 &
  pg_server=$!
  pg_settings="host=127.0.0.1 port=$port user=postgres dbname=postgres"
  for _ in $(seq 400); do "$pg_bin/pg_isready" -q -d "$pg_settings" && return 0; sleep 0.05; done
  echo "(the private PostgreSQL server did not start: see $folder/server.log)"
  private_postgres_stop
  return 1
}

private_postgres_stop() {
  if [ -n "${pg_server:-}" ]; then
    kill -INT "$pg_server" 2>/dev/null || true
    wait "$pg_server" 2>/dev/null || true
    pg_server=
  fi
}

#!/usr/bin/env bash
# Benchmarks of the central store, side by side in one run on one private
# PostgreSQL server (tools/private_postgres.sh, default settings, fsync on):
#   1. a sync of 100,000 rows against a bare COPY of the same rows into a
#      table of the same layout (rows per second, and the ratio);
#   2. fifty workstations of 10,000 rows each syncing at once (time, rows
#      lost);
#   3. a report over 1,000,000 rows in the server against the same report
#      from a local file of the same rows.
#
#   tools/bench_central.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
logdb=$build/bin/qz3317vt-logdb
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
. "$here/private_postgres.sh"
trap 'private_postgres_stop; rm -rf "$work"' EXIT
chmod 755 "$work"
private_postgres_start "$work/pg" || exit 1
psql() { "$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 "$@"; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
server() { echo "host=127.0.0.1 port=${pg_settings#*port=}" | sed "s/dbname=postgres/dbname=$1/"; }

# The same row formulas for the local files and the server.
local_rows() {  # DATABASE COUNT
  sqlcipher "$1" <<SQL >/dev/null
PRAGMA key = '40937271';
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
INSERT INTO PRINTDOC SELECT '用户' || (i % 200), 'PC-' || (i % 50), '文档 ' || i || '.pdf',
  printf('2026-%02d-%02d %02d:%02d:00', 1 + i % 12, 1 + i % 28, i % 24, i % 60), 1 + i % 20, 1,
  CASE i % 50 WHEN 0 THEN '打印取消' WHEN 1 THEN '打印失败' ELSE '打印成功' END FROM n;
COMMIT;
SQL
}

workstation() {  # ROOT COUNT
  mkdir -p "$1"
  QZ3317VT_ROOT=$1 "$logdb" init >/dev/null
  local_rows "$1/ProgramData/VARN/QZ3317VT/QZ3317VT.MDB" "$2"
}

new_store() {  # NAME
  psql -d "$pg_settings" -c "CREATE DATABASE $1"
  "$logdb" init --server "$(server "$1")" >/dev/null
}

echo "== central store: sync of 100,000 rows against a bare COPY of the same rows (best of 3)"
workstation "$work/one" 100000
best() { sort -n | head -n 1; }
for round in 1 2 3; do
  new_store "sync$round"
  # A fresh copy of the file each round, so each sync makes its database id.
  mkdir -p "$work/one$round/ProgramData/VARN/QZ3317VT"
  cp "$work/one/ProgramData/VARN/QZ3317VT/QZ3317VT.MDB" "$work/one$round/ProgramData/VARN/QZ3317VT/"
  start=$(now)
  QZ3317VT_ROOT=$work/one$round "$logdb" sync --server "$(server "sync$round")" --workstation one >/dev/null
  elapsed "$start" "$(now)" >>"$work/sync.times"
  echo >>"$work/sync.times"
done
psql -d "$(server sync1)" -c "\\copy \"PRINTDOC\" TO '$work/rows.copy'"
for round in 1 2 3; do
  psql -d "$(server sync1)" -c "CREATE TABLE bare$round (LIKE \"PRINTDOC\" INCLUDING ALL)"
  start=$(now)
  psql -d "$(server sync1)" -c "\\copy bare$round FROM '$work/rows.copy'"
  elapsed "$start" "$(now)" >>"$work/copy.times"
  echo >>"$work/copy.times"
done
sync_time=$(best <"$work/sync.times")
copy_time=$(best <"$work/copy.times")
stored=$(psql -d "$(server sync1)" -At -c 'SELECT count(*) FROM "PRINTDOC"')
awk -v s="$sync_time" -v c="$copy_time" -v n="$stored" 'BEGIN {
  printf "sync: %d rows in %.2f s, %.0f rows/s\n", n, s, n / s
  printf "bare COPY: %d rows in %.2f s, %.0f rows/s\n", n, c, n / c
  printf "sync rate / COPY rate: %.2f\n", c / s }'

echo "== central store: fifty workstations of 10,000 rows each syncing at once"
workstation "$work/template" 10000
new_store fifty
for i in $(seq 50); do
  mkdir -p "$work/ws$i/ProgramData/VARN/QZ3317VT"
  cp "$work/template/ProgramData/VARN/QZ3317VT/QZ3317VT.MDB" "$work/ws$i/ProgramData/VARN/QZ3317VT/"
done
start=$(now)
pids=()
for i in $(seq 50); do
  QZ3317VT_ROOT=$work/ws$i "$logdb" sync --server "$(server fifty)" --workstation "ws$i" \
    >"$work/ws$i.out" 2>&1 &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
fifty_time=$(elapsed "$start" "$(now)")
stored=$(psql -d "$(server fifty)" -At -c 'SELECT count(*) FROM "PRINTDOC"')
ids=$(psql -d "$(server fifty)" -At -c 'SELECT count(DISTINCT database_id) FROM "PRINTDOC"')
echo "50 x 10,000 rows: $fifty_time s, $stored rows stored from $ids databases," \
  "$((500000 - stored)) lost, $failed syncs failed"

echo "== report over 1,000,000 rows: the server against the local file"
new_store million
psql -d "$(server million)" <<'SQL'
INSERT INTO "PRINTDOC" (workstation, database_id, local_rowid, "用户名", "计算机名", "文件名",
  "打印时间", "打印页数", "打印份数", "打印结果", usage_day, usage_pages)
SELECT 'ws' || (i % 50), md5((i % 50)::text)::uuid, i, '用户' || (i % 200), 'PC-' || (i % 50),
  '文档 ' || i || '.pdf',
  format('2026-%s-%s %s:%s:00', lpad((1 + i % 12)::text, 2, '0'), lpad((1 + i % 28)::text, 2, '0'),
         lpad((i % 24)::text, 2, '0'), lpad((i % 60)::text, 2, '0')),
  (1 + i % 20)::text, '1',
  CASE i % 50 WHEN 0 THEN '打印取消' WHEN 1 THEN '打印失败' ELSE '打印成功' END,
  make_date(2026, 1 + i % 12, 1 + i % 28), 1 + i % 20
FROM generate_series(1, 1000000) AS i;
ANALYZE;
SQL
workstation "$work/million" 1000000
start=$(now)
"$logdb" report --html "$work/server.html" --server "$(server million)" >/dev/null
server_time=$(elapsed "$start" "$(now)")
start=$(now)
QZ3317VT_ROOT=$work/million "$logdb" report --html "$work/local.html" >/dev/null
local_time=$(elapsed "$start" "$(now)")
same=$(diff <(grep -v '<p class="source">' "$work/server.html") \
            <(grep -v '<p class="source">' "$work/local.html") >/dev/null && echo same || echo DIFFERENT)
echo "report, server: $server_time s; report, local file: $local_time s; pages $same"

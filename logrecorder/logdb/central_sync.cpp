// The sync of one local usage log database into the central store.
#include "logrecorder/logdb/central_sync.h"

#include <utility>
#include <vector>

#include "database/database.h"
#include "logrecorder/logdb/central_schema.h"
#include "logrecorder/logdb/database_identity.h"
#include "logrecorder/logdb/local_batches.h"
#include "logrecorder/record_paths.h"
#include "postgres/connection.h"
#include "text/codepage.h"

namespace logdb {

namespace {

using platform::postgres::PgConnection;

std::int64_t serverHighWater(PgConnection& server, const UsageTable& table,
                             const std::string& databaseId) {
  auto result = server.query("SELECT coalesce(max(local_rowid), 0) FROM " +
                                 quotedName(table.name) + " WHERE database_id = $1",
                             {databaseId});
  return std::stoll(result.rows.at(0).at(0).value_or("0"));
}

// Stores one batch in one transaction: straight into the table with COPY,
// the common case of rows the server has never seen. When some are there
// already (a sync of the same database by another user, which the lock of
// runSync does not keep apart), the unique key refuses the COPY, and the
// batch goes again through a staging table, taking only the rows the
// table lacks. Returns how many were new.
std::size_t storeBatch(PgConnection& server, const UsageTable& table, const LocalBatch& batch) {
  auto name = quotedName(table.name);
  auto columns = centralColumns(table);
  try {
    server.execute("BEGIN");
    auto stored = server.copyIn("COPY " + name + " (" + columns + ") FROM STDIN", batch.copyData);
    server.execute("COMMIT");
    return stored;
  } catch (const platform::postgres::PgException& error) {
    if (error.kind() != platform::postgres::PgErrorKind::Constraint) throw;
    server.execute("ROLLBACK");
  }
  auto staging = quotedName(u"incoming_" + std::u16string(table.name));
  server.execute("BEGIN; CREATE TEMP TABLE IF NOT EXISTS " + staging + " (LIKE " + name +
                 " INCLUDING DEFAULTS) ON COMMIT DELETE ROWS");
  server.copyIn("COPY " + staging + " (" + columns + ") FROM STDIN", batch.copyData);
  auto inserted = server.query("WITH added AS (INSERT INTO " + name + " (" + columns +
                               ") SELECT " + columns + " FROM " + staging +
                               " ON CONFLICT (database_id, local_rowid) DO NOTHING RETURNING 1)"
                               " SELECT count(*) FROM added");
  server.execute("COMMIT");
  return std::stoull(inserted.rows.at(0).at(0).value_or("0"));
}

}  // namespace

SyncResult syncToServer(const std::filesystem::path& database, std::string_view settings,
                        const SyncOptions& options) {
  platform::database::CDaoDatabase local;
  local.open(database, false, true, logrecorder::kLogDatabaseConnect);
  auto databaseId = databaseIdentity(local);
  PgConnection server(settings);
  // A commit need not wait for the server's disk: a batch the server loses
  // in a crash is missing from its high-water mark, and the next sync sends
  // it again from the local file, which keeps every row.
  server.execute("SET synchronous_commit = off");
  std::string prefix;
  platform::postgres::appendCopyField(prefix, options.workstation);
  prefix += '\t' + databaseId + '\t';
  SyncResult result;
  std::vector<std::pair<const UsageTable*, std::int64_t>> from;
  for (const auto& table : kUsageTables) {
    auto after = serverHighWater(server, table, databaseId);
    from.emplace_back(&table, after);
    result.syncedUpTo[platform::text::utf16ToUtf8(table.name)] = after;
  }
  LocalBatches batches(local, std::move(from), options.batchRows, prefix);
  while (auto batch = batches.next()) {
    result.stored += storeBatch(server, *batch->table, *batch);
    result.syncedUpTo[platform::text::utf16ToUtf8(batch->table->name)] = batch->lastRowid;
  }
  return result;
}

}  // namespace logdb

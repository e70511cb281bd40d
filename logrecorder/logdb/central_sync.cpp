// The sync of one local usage log database into the central store.
#include "logrecorder/logdb/central_sync.h"

#include <optional>
#include <vector>

#include "database/database.h"
#include "database/query.h"
#include "logrecorder/logdb/central_schema.h"
#include "logrecorder/logdb/database_identity.h"
#include "logrecorder/logdb/log_summary.h"
#include "logrecorder/record_paths.h"
#include "postgres/connection.h"
#include "text/codepage.h"

namespace logdb {

namespace {

using platform::postgres::PgConnection;
using platform::postgres::PgValue;

// One batch read from the local table, as COPY text lines for the server.
struct Batch {
  std::string copyData;
  std::size_t rows = 0;
  std::int64_t lastRowid = 0;
};

std::u16string localSelect(const UsageTable& table, std::int64_t after, std::size_t limit) {
  std::u16string sql = u"SELECT rowid";
  for (auto column : table.columns) sql += u", \"" + std::u16string(column) + u"\"";
  return sql + u" FROM \"" + std::u16string(table.name) + u"\" WHERE rowid > " +
         platform::text::utf8ToUtf16(std::to_string(after)) + u" ORDER BY rowid LIMIT " +
         platform::text::utf8ToUtf16(std::to_string(limit));
}

std::size_t columnIndex(const UsageTable& table, std::u16string_view column) {
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i] == column) return i;
  }
  return table.columns.size();
}

PgValue utf8(const std::optional<std::u16string>& value) {
  if (!value) return std::nullopt;
  return platform::text::utf16ToUtf8(*value);
}

// Appends one local row (rowid first, then the table's columns) as a COPY
// line: workstation, database id, rowid, the columns, day and pages.
void appendRow(std::string& data, const UsageTable& table,
               const std::vector<std::optional<std::u16string>>& row, const std::string& prefix) {
  data += prefix;
  platform::postgres::appendCopyField(data, utf8(row[0]));
  std::vector<PgValue> values;
  for (std::size_t i = 1; i < row.size(); ++i) values.push_back(utf8(row[i]));
  for (const auto& value : values) {
    data += '\t';
    platform::postgres::appendCopyField(data, value);
  }
  const auto& time = values[columnIndex(table, table.time)];
  const auto& pages = values[columnIndex(table, table.pages)];
  auto day = time ? dayOf(*time) : std::nullopt;
  auto count = pages ? pagesOf(*pages) : std::nullopt;
  data += '\t';
  platform::postgres::appendCopyField(data, day);
  data += '\t';
  platform::postgres::appendCopyField(data, count ? PgValue(std::to_string(*count)) : std::nullopt);
  data += '\n';
}

// The query ends with the batch, so no read of the local file stays open
// while the server stores it.
Batch readBatch(platform::database::CDaoDatabase& database, const UsageTable& table,
                std::int64_t after, std::size_t limit, const std::string& prefix) {
  platform::database::DatabaseQuery query(database, localSelect(table, after, limit));
  Batch batch;
  while (query.next()) {
    auto row = query.row();
    appendRow(batch.copyData, table, row, prefix);
    batch.lastRowid = std::stoll(platform::text::utf16ToUtf8(row[0].value_or(u"0")));
    ++batch.rows;
  }
  return batch;
}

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
std::size_t storeBatch(PgConnection& server, const UsageTable& table, const Batch& batch) {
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
  std::string prefix;
  platform::postgres::appendCopyField(prefix, options.workstation);
  prefix += '\t' + databaseId + '\t';
  SyncResult result;
  for (const auto& table : kUsageTables) {
    auto after = serverHighWater(server, table, databaseId);
    for (;;) {
      auto batch = readBatch(local, table, after, options.batchRows, prefix);
      if (batch.rows == 0) break;
      result.stored += storeBatch(server, table, batch);
      after = batch.lastRowid;
    }
    result.syncedUpTo[platform::text::utf16ToUtf8(table.name)] = after;
  }
  return result;
}

}  // namespace logdb

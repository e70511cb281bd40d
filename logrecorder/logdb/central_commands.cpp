// init --server, sync and the central status lines of qz3317vt-logdb.
#include "logrecorder/logdb/central_commands.h"

#include "base/instance_lock.h"
#include "base/system_names.h"
#include "database/database.h"
#include "database/query.h"
#include "logrecorder/logdb/central_schema.h"
#include "logrecorder/logdb/central_sync.h"
#include "logrecorder/logdb/sync_state.h"
#include "logrecorder/record_paths.h"
#include "postgres/connect_options.h"
#include "postgres/connection.h"
#include "text/codepage.h"

namespace logdb {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kRefused = 2;
// runSync waits up to sixty seconds for another sync's lock before giving up.
constexpr std::chrono::milliseconds kLockWait{60000};

// Gives "1 row" but "0 rows" and "2 rows".
std::string rows(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " row" : " rows");
}

// The local rows of each table after the rowid the last sync reached.
std::string waitingRows(const SyncRecord& record) {
  // Opens its own connection to the log database for these counts, separate from any sync.
  platform::database::CDaoDatabase database;
  database.open(logrecorder::logDatabasePath(), false, true, logrecorder::kLogDatabaseConnect);
  std::size_t total = 0;
  std::string perTable;
  for (const auto& table : kUsageTables) {
    auto name = platform::text::utf16ToUtf8(table.name);
    // A table that the last sync record does not name counts from rowid 0, so all of its rows show
    // as waiting.
    auto synced = record.syncedUpTo.contains(name) ? record.syncedUpTo.at(name) : 0;
    platform::database::DatabaseQuery query(
        database, u"SELECT count(*) FROM \"" + std::u16string(table.name) +
                      u"\" WHERE rowid > " + platform::text::utf8ToUtf16(std::to_string(synced)));
    std::size_t count = 0;
    // A NULL count, or a query with no row, leaves the count at 0.
    if (query.next() && query.row()[0]) {
      count = std::stoull(platform::text::utf16ToUtf8(*query.row()[0]));
    }
    // Only tables with waiting rows are named. Counts of 3, 0 and 2 over three tables give "5 rows
    // (A 3, C 2)", with the tables' names in place of A and C; when every count is zero the result
    // is just "0 rows".
    if (count > 0) perTable += (perTable.empty() ? " (" : ", ") + name + " " + std::to_string(count);
    total += count;
  }
  return rows(total) + perTable + (perTable.empty() ? "" : ")");
}

int syncWith(const std::string& settings, const SyncRequest& request, std::ostream& out,
             std::ostream& err) {
  SyncOptions options;
  // Without a given workstation, the host name is stored with every row.
  options.workstation = request.workstation.value_or(platform::base::hostName());
  options.batchRows = request.batchRows;
  try {
    auto result = syncToServer(logrecorder::logDatabasePath(), settings, options);
    auto outcome = "stored " + rows(result.stored);
    // A success records the outcome together with the per-table marks the server now holds; the
    // two failure paths below record only the outcome text.
    noteSync(outcome, &result.syncedUpTo);
    out << "qz3317vt-logdb: synced: " << outcome << '\n';
    return kOk;
  } catch (const platform::postgres::PgException& error) {
    auto outcome = std::string("failed: ") + error.what();
    noteSync(outcome, nullptr);
    err << "qz3317vt-logdb: the central store did not take the rows (" << error.what()
        << "); they wait in the local database for the next sync\n";
  } catch (const platform::database::CDaoException& error) {
    auto outcome = "failed: " + platform::text::utf16ToUtf8(error.description());
    noteSync(outcome, nullptr);
    err << "qz3317vt-logdb: " << logrecorder::logDatabasePath().string() << ": "
        << platform::text::utf16ToUtf8(error.description())
        << "; the sync stopped there, and the rows it did not store wait for the next one\n";
  }
  return kFailed;
}

}  // namespace

// The text is parsed by the client library's option parser. A password key anywhere in it causes a
// refusal, and so does text the parser rejects, which is refused with the parser's message.
std::optional<std::string> settingsRefusal(std::string_view settings) {
  try {
    if (platform::postgres::connectOptions(settings).contains("password")) {
      return "the server settings hold a password; keep it in ~/.pgpass or the service file "
             "instead";
    }
    return std::nullopt;
  } catch (const platform::postgres::PgException& error) {
    return std::string("the server settings cannot be read: ") + error.what();
  }
}

int initCentralStore(std::string_view settings, std::ostream& out, std::ostream& err) {
  if (auto refusal = settingsRefusal(settings)) {
    err << "qz3317vt-logdb: " << *refusal << '\n';
    return kRefused;
  }
  try {
    platform::postgres::PgConnection server(settings);
    // All CREATE statements run in one transaction, so a failure leaves none of the tables.
    // Running init again on a store that already has them fails, because the statements have no IF
    // NOT EXISTS.
    server.execute("BEGIN;\n" + centralSchema() + "COMMIT;");
    out << "created the central tables\n";
    return kOk;
  } catch (const platform::postgres::PgException& error) {
    err << "qz3317vt-logdb: the central tables were not made: " << error.what() << '\n';
    return kFailed;
  }
}

int runSync(const SyncRequest& request, std::ostream& shown, std::ostream& err) {
  // An ostream with no buffer discards what is written, so quiet silences only out; err still
  // reports.
  std::ostream silent(nullptr);
  std::ostream& out = request.quiet ? silent : shown;
  // A server given on the command line takes precedence over the remembered one.
  auto settings = request.server ? request.server : rememberedServer();
  if (!settings) {
    err << "qz3317vt-logdb: no server given and none remembered (sync --server SETTINGS "
           "--remember)\n";
    return kRefused;
  }
  // The check comes before the server is remembered, so settings that hold a password are never
  // written to the state file.
  if (auto refusal = settingsRefusal(*settings)) {
    err << "qz3317vt-logdb: " << *refusal << '\n';
    return kRefused;
  }
  // --remember without --server has nothing to store and is skipped.
  if (request.remember && request.server) {
    if (!rememberServer(*request.server)) {
      err << "qz3317vt-logdb: cannot write " << syncStateFile().string() << '\n';
      return kFailed;
    }
    out << "qz3317vt-logdb: server remembered in " << syncStateFile().string() << '\n';
  }
  // Syncs take turns, so one started after a record sees that record.
  auto lock = platform::base::InstanceLock::acquireWithin("qz3317vt-logdb-sync", kLockWait);
  // Timing out on the lock still returns 0. The message goes to out, so a quiet sync says nothing
  // at all.
  if (!lock) {
    out << "qz3317vt-logdb: another sync is still under way; this one is left out\n";
    return kOk;
  }
  return syncWith(*settings, request, out, err);
}

void showCentralStatus(std::ostream& out) {
  auto server = rememberedServer();
  auto record = lastSync();
  out << "central store: " << (server ? *server : "none remembered") << '\n';
  out << "  last sync: "
      << (record.time.empty() ? "never" : record.time + ", " + record.outcome) << '\n';
  // Only local database errors are caught here, since counting waiting rows reads only the local
  // file.
  try {
    out << "  waiting: " << waitingRows(record) << '\n';
  } catch (const platform::database::CDaoException& error) {
    out << "  waiting: unknown (" << platform::text::utf16ToUtf8(error.description()) << ")\n";
  }
}

}  // namespace logdb

// Making the usage log database and printing its tables.
#include "logrecorder/logdb/log_admin.h"

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "logrecorder/logdb/central_commands.h"
#include "logrecorder/logdb/log_schema.h"
#include "logrecorder/logdb/sync_state.h"
#include "logrecorder/record_paths.h"
#include "logrecorder/record_spool.h"
#include "text/codepage.h"
#include "database/query.h"

namespace logdb {

namespace {

// Quote characters in the name are doubled, so the name stays a single quoted identifier.
std::u16string selectAll(std::u16string_view table) {
  std::u16string sql = u"SELECT * FROM \"";
  for (char16_t c : table) {
    if (c == u'"') sql += u'"';
    sql += c;
  }
  return sql + u"\" ORDER BY rowid";
}

// A NULL value becomes an empty field.
std::string csvField(const std::optional<std::u16string>& value) {
  if (!value) return {};
  return csvText(platform::text::utf16ToUtf8(*value));
}

}  // namespace

std::string csvText(std::string_view text) {
  // Text without a comma, a quote, CR or LF goes out unchanged. Otherwise it is quoted: a"b
  // becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

void initLogDatabase(const std::filesystem::path& file) {
  std::error_code ignored;
  // Folder errors are ignored here; a missing folder makes create() fail instead.
  std::filesystem::create_directories(file.parent_path(), ignored);
  platform::database::CDaoDatabase database;
  database.create(file, logrecorder::kLogDatabaseConnect);
  try {
    // Runs the whole schema in one transaction, so a failing statement leaves no partial set of
    // tables.
    database.execute(u"BEGIN");
    database.execute(usageLogSchema());
    database.execute(u"COMMIT");
  } catch (const platform::database::CDaoException&) {
    // The database is closed before the file is removed, so the removal does not act on a file
    // this object still holds open; throw; then passes on the original error.
    database.close();
    std::filesystem::remove(file, ignored);
    throw;
  }
}

void listTable(platform::database::CDaoDatabase& database, std::u16string_view table, std::ostream& out) {
  platform::database::DatabaseQuery query(database, selectAll(table));
  std::string header;
  // Column names are joined with " | ", the same separator the row lines use.
  for (const auto& name : query.columnNames()) {
    if (!header.empty()) header += " | ";
    header += platform::text::utf16ToUtf8(name);
  }
  out << platform::text::utf16ToUtf8(table) << ":\n" << header << '\n';
  std::size_t rows = 0;
  while (query.next()) {
    std::string line;
    bool first = true;
    for (const auto& value : query.row()) {
      if (!first) line += " | ";
      first = false;
      line += value ? platform::text::utf16ToUtf8(*value) : "NULL";
    }
    out << line << '\n';
    ++rows;
  }
  // Example: 1 row prints "(1 row)", and 0 or 2 rows print "(0 rows)" or "(2 rows)".
  out << "(" << rows << (rows == 1 ? " row" : " rows") << ")\n";
}

namespace {

// The five tables the status lists, in this order.
constexpr std::u16string_view kTables[] = {u"PRINTDOC", u"PRINTDOC_NET", u"ScanLog",
                                           u"ScanLog_NET", u"CopyLog"};

std::string rowCount(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " row" : " rows");
}

// The row count of `table`, or why there is none.
std::string tableLine(platform::database::CDaoDatabase& database, std::u16string_view table) {
  try {
    platform::database::DatabaseQuery query(database, u"SELECT count(*) FROM \"" +
                                                          std::u16string(table) + u"\"");
    // An empty result or a NULL count prints as "no count" instead of a number.
    if (!query.next() || !query.row()[0]) return "no count";
    return rowCount(std::stoull(platform::text::utf16ToUtf8(*query.row()[0])));
  } catch (const platform::database::CDaoException& error) {
    return "unreadable: " + platform::text::utf16ToUtf8(error.description());
  }
}

void showSpool(std::ostream& out) {
  logrecorder::RecordSpool spool(logrecorder::spoolFolder());
  auto status = spool.status();
  out << "spool: " << spool.folder().string() << '\n';
  out << "  waiting: " << rowCount(status.waiting);
  // The first table opens the parenthesis and each later one is set off by a comma. Example:
  // "waiting: 3 rows (PRINTDOC 2, ScanLog 1)". With no tables, nothing follows the count.
  std::string separator = " (";
  for (const auto& [table, count] : status.perTable) {
    out << separator << platform::text::utf16ToUtf8(table) << ' ' << count;
    separator = ", ";
  }
  out << (status.perTable.empty() ? "" : ")") << '\n';
  out << "  dropped: " << rowCount(status.dropped) << '\n';
  if (status.inflight) out << "  an interrupted drain is resolved by the next run\n";
}

}  // namespace

bool showStatus(std::ostream& out) {
  auto path = logrecorder::logDatabasePath();
  bool opened = true;
  out << "database: " << path.string() << '\n';
  try {
    platform::database::CDaoDatabase database;
    database.open(path, false, true, logrecorder::kLogDatabaseConnect);
    for (auto table : kTables) {
      out << "  " << platform::text::utf16ToUtf8(table) << ": " << tableLine(database, table)
          << '\n';
    }
  } catch (const platform::database::CDaoException& error) {
    // A database that cannot be opened prints its reason and makes the result false, but the spool
    // and central lines below are still shown.
    out << "  cannot open: " << platform::text::utf16ToUtf8(error.description()) << '\n';
    opened = false;
  }
  showSpool(out);
  // Central lines appear only once a server is remembered or a sync time has been stored.
  if (rememberedServer() || !lastSync().time.empty()) showCentralStatus(out);
  return opened;
}

void exportCsv(platform::database::CDaoDatabase& database, std::u16string_view table, std::ostream& out) {
  platform::database::DatabaseQuery query(database, selectAll(table));
  // Names are copied into optionals so the same writeLine serves the header and the rows; a name
  // is never NULL, so header fields are never empty.
  std::vector<std::optional<std::u16string>> names(query.columnNames().begin(),
                                                   query.columnNames().end());
  auto writeLine = [&out](const std::vector<std::optional<std::u16string>>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out << ',';
      out << csvField(fields[i]);
    }
    out << "\r\n";
  };
  writeLine(names);
  while (query.next()) writeLine(query.row());
}

}  // namespace logdb

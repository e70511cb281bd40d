// qz3317vt-logdb: administration of the usage log database under the root.
//
//   qz3317vt-logdb init                 make the database with its five tables
//   qz3317vt-logdb list TABLE           print the rows of TABLE
//   qz3317vt-logdb export TABLE --csv   print TABLE as CSV
//   qz3317vt-logdb summary [--from DATE] [--to DATE] [--by user|computer|day] [--csv] [--server SETTINGS]
//   qz3317vt-logdb status               the tables' row counts, the spool, the last sync
//   qz3317vt-logdb report --html FILE [--from DATE] [--to DATE] [--server SETTINGS]
//   qz3317vt-logdb init --server SETTINGS          make the central tables on a server
//   qz3317vt-logdb sync [--server SETTINGS [--remember]] [--workstation NAME] [--batch ROWS] [--quiet]
//
// Exit code: 0 success, 1 database failure (described on standard error,
// with the database's path; for status, on standard output with the rest),
// 2 usage error.
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/program_info.h"
#include "base/standard_streams.h"
#include "database/database.h"
#include "logrecorder/logdb/central_commands.h"
#include "logrecorder/logdb/html_report.h"
#include "logrecorder/logdb/local_time.h"
#include "logrecorder/logdb/log_admin.h"
#include "logrecorder/logdb/log_summary.h"
#include "logrecorder/record_paths.h"
#include "postgres/connection.h"
#include "text/codepage.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr std::string_view kUsageText =
    "usage: qz3317vt-logdb init\n"
    "       qz3317vt-logdb list TABLE\n"
    "       qz3317vt-logdb export TABLE --csv\n"
    "       qz3317vt-logdb summary [--from DATE] [--to DATE] [--by user|computer|day] [--csv]\n"
    "                              [--server SETTINGS]\n"
    "       qz3317vt-logdb status\n"
    "       qz3317vt-logdb report --html FILE [--from DATE] [--to DATE] [--server SETTINGS]\n"
    "       qz3317vt-logdb init --server SETTINGS\n"
    "       qz3317vt-logdb sync [--server SETTINGS [--remember]] [--workstation NAME]\n"
    "                           [--batch ROWS] [--quiet]\n";

constexpr std::string_view kHelpText =
    "The usage log database $QZ3317VT_ROOT/ProgramData/VARN/QZ3317VT/QZ3317VT.MDB.\n"
    "  init     make it with its five tables (an existing file is left alone)\n"
    "  list     print the rows of TABLE: PRINTDOC, PRINTDOC_NET, ScanLog,\n"
    "           ScanLog_NET or CopyLog\n"
    "  export   print TABLE as CSV (RFC 4180, CRLF)\n"
    "  summary  jobs and pages of prints, scans and copies, in one total or per\n"
    "           user, computer or day; DATE is YYYY-MM-DD, both ends included;\n"
    "           --csv for spreadsheets; --server sums the central store instead\n"
    "  status   the database, its tables' row counts, the records kept for a\n"
    "           later run (the spool), and the last sync to the central store\n"
    "  report   one HTML page with charts and tables: pages per day by kind, the\n"
    "           top users and computers, USB and network printing, failed and\n"
    "           canceled jobs; of the local file, or with --server of the\n"
    "           central store\n"
    "  init --server   make the central store's tables on a PostgreSQL server\n"
    "  sync     copy the rows the central store lacks; --remember keeps SETTINGS\n"
    "           for later syncs (the bridge syncs by itself once one is kept);\n"
    "           --workstation names this computer there (default: host name);\n"
    "           --batch: rows per server transaction (5000, at most 100000);\n"
    "           --quiet: nothing on standard output (failures still on standard error)\n"
    "SETTINGS is a PostgreSQL connection URI or key-value string\n"
    "(postgresql://host/db?sslmode=require, \"host=... dbname=...\"); a password\n"
    "goes into ~/.pgpass or the service file, never into SETTINGS.\n"
    "Exit code: 0 success, 1 database failure, 2 usage error.\n"
    "--help and --version are taken only as the whole command line.\n";

struct SummaryRequest {
  logdb::SummaryGroup group = logdb::SummaryGroup::All;
  logdb::DayRange range;
  bool csv = false;
  std::optional<std::string> server;  // sum the central store instead
};

// A DATE as the user gives it, in the form dayOf reads; nothing when it is
// none.
std::optional<std::string> dateArgument(std::string_view text) {
  // Refuses any text holding a space, even one dayOf reads a day from. What is kept is dayOf's
  // form, which the range later compares with the facts' days as text.
  auto day = logdb::dayOf(text);
  if (!day || text.find(' ') != std::string_view::npos) return std::nullopt;
  return day;
}

// Any other --by word, and any other letter case, gives nothing, which parseSummary turns into a
// usage error.
std::optional<logdb::SummaryGroup> groupArgument(std::string_view text) {
  if (text == "user") return logdb::SummaryGroup::User;
  if (text == "computer") return logdb::SummaryGroup::Computer;
  if (text == "day") return logdb::SummaryGroup::Day;
  return std::nullopt;
}

// args[0] is the command word, so the flags start at index 1. --csv stands alone, and every other
// flag takes the next word. An unknown flag, a bad date or group, or a flag left without its value
// makes the whole line a usage error. A repeated flag keeps its last value, so "--by user --by
// day" groups by day.
std::optional<SummaryRequest> parseSummary(const std::vector<std::string_view>& args) {
  SummaryRequest request;
  for (std::size_t i = 1; i < args.size(); ++i) {
    auto flag = args[i];
    if (flag == "--csv") {
      request.csv = true;
      continue;
    }
    // A flag that needs a value but ends the line fails here, before args[++i] would read past the
    // end.
    if (i + 1 >= args.size()) return std::nullopt;
    auto value = args[++i];
    if (flag == "--from" || flag == "--to") {
      auto day = dateArgument(value);
      if (!day) return std::nullopt;
      (flag == "--from" ? request.range.from : request.range.to) = day;
    } else if (flag == "--server") {
      request.server = std::string(value);
    } else if (flag == "--by") {
      auto group = groupArgument(value);
      if (!group) return std::nullopt;
      request.group = *group;
    } else {
      return std::nullopt;
    }
  }
  return request;
}

// sync's flags; nothing for a command line it cannot take.
std::optional<logdb::SyncRequest> parseSync(const std::vector<std::string_view>& args) {
  // --remember and --quiet stand alone, and the other three flags each take the next word. A
  // repeated flag keeps the last value, and anything unknown is a usage error.
  logdb::SyncRequest request;
  for (std::size_t i = 1; i < args.size(); ++i) {
    auto flag = args[i];
    if (flag == "--remember" || flag == "--quiet") {
      (flag == "--remember" ? request.remember : request.quiet) = true;
      continue;
    }
    if (i + 1 >= args.size()) return std::nullopt;
    auto value = std::string(args[++i]);
    if (flag == "--server") {
      request.server = value;
    } else if (flag == "--workstation") {
      request.workstation = value;
    } else if (flag == "--batch") {
      // --batch is read with pagesOf. Text it cannot read, 0, or more than 100000 is a usage
      // error, so "--batch 5000" gives batchRows 5000.
      auto rows = logdb::pagesOf(value);
      if (!rows || *rows < 1 || *rows > 100000) return std::nullopt;
      request.batchRows = static_cast<std::size_t>(*rows);
    } else {
      return std::nullopt;
    }
  }
  // --remember needs settings to keep, so without --server the line is refused.
  if (request.remember && !request.server) return std::nullopt;
  return request;
}

struct ReportRequest {
  std::filesystem::path file;
  logdb::DayRange range;
  std::optional<std::string> server;
};

// Every report flag takes a value, so the words are read in pairs from index 1. The loop stops
// before a last unpaired word, which the check after it catches.
std::optional<ReportRequest> parseReport(const std::vector<std::string_view>& args) {
  ReportRequest request;
  for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
    auto flag = args[i];
    auto value = args[i + 1];
    if (flag == "--html") {
      request.file = std::string(value);
    } else if (flag == "--server") {
      request.server = std::string(value);
    } else if (flag == "--from" || flag == "--to") {
      auto day = dateArgument(value);
      if (!day) return std::nullopt;
      (flag == "--from" ? request.range.from : request.range.to) = day;
    } else {
      return std::nullopt;
    }
  }
  // With the command word the size is odd when every flag has its value. "report --html a.html"
  // has 3 words; "report --html a.html --from" has 4 and is refused. An empty file means --html
  // was not given.
  if (args.size() % 2 == 0 || request.file.empty()) return std::nullopt;
  return request;
}

// Only the short usage is printed here, to standard error. The long help is printed only for
// --help.
int usage() {
  std::cerr << kUsageText;
  return kUsage;
}

void openForReading(platform::database::CDaoDatabase& database, const std::filesystem::path& path) {
  database.open(path, false, true, logrecorder::kLogDatabaseConnect);
}

// Adds a plural s: counted(1, "row") gives "1 row", counted(3, "row") gives "3 rows".
std::string counted(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// The usage facts of the central store that `settings` names, or of the
// local file.
std::vector<logdb::UsageFact> usageFacts(const std::filesystem::path& path,
                                         const std::optional<std::string>& settings) {
  // The server connection or local database lives only for this call. Their exceptions go up to
  // main, which turns them into exit code 1.
  if (settings) {
    platform::postgres::PgConnection server(*settings);
    return logdb::serverUsageFacts(server);
  }
  platform::database::CDaoDatabase database;
  openForReading(database, path);
  return logdb::localUsageFacts(database);
}

// Why the settings of --server must not be used, said on standard error.
bool refused(const std::optional<std::string>& settings) {
  // Without --server there is nothing to refuse. Otherwise settingsRefusal's reason, if it gives
  // one, is printed, and the caller exits with 2 before any connection is made.
  if (!settings) return false;
  auto refusal = logdb::settingsRefusal(*settings);
  if (refusal) std::cerr << "qz3317vt-logdb: " << *refusal << '\n';
  return refusal.has_value();
}

int runReport(const std::filesystem::path& path, const ReportRequest& request) {
  if (refused(request.server)) return kUsage;
  auto source = request.server ? "central store " + *request.server
                               : "usage log database " + path.string();
  // The facts are gathered before the output file is opened, so a database failure leaves an
  // existing file as it was.
  auto report = logdb::makeUsageReport(usageFacts(path, request.server), request.range, source);
  std::ofstream out(request.file, std::ios::binary | std::ios::trunc);
  logdb::writeHtmlReport(report, logdb::localTimeNow(), out);
  // Closing before the check lets a failed open, a failed write and a failed flush all show as one
  // bad stream.
  out.close();
  if (!out) {
    std::cerr << "qz3317vt-logdb: cannot write " << request.file.string() << '\n';
    return kFailed;
  }
  // The absolute path is printed, so a file named relative to the working directory can still be
  // found.
  std::cout << "report written to " << std::filesystem::absolute(request.file).string() << '\n';
  return kOk;
}

int runSummary(const std::filesystem::path& path, const SummaryRequest& request) {
  if (refused(request.server)) return kUsage;
  auto summary =
      logdb::summarizeFacts(usageFacts(path, request.server), request.group, request.range);
  if (request.csv) {
    logdb::printSummaryCsv(summary, request.group, std::cout);
  } else {
    logdb::printSummaryTable(summary, request.group, std::cout);
  }
  // These notes go to standard error after the summary and leave the exit code 0. Two unreadable
  // counts, for example, give "2 page counts that are not a number counted as 0".
  if (summary.undatedLeftOut > 0) {
    platform::base::reportProblem(counted(summary.undatedLeftOut, "row") +
                                  " without a readable date left out of the range");
  }
  if (summary.unreadablePages > 0) {
    platform::base::reportProblem(counted(summary.unreadablePages, "page count") + " that " +
                                  (summary.unreadablePages == 1 ? "is" : "are") +
                                  " not a number counted as 0");
  }
  return kOk;
}

int run(const std::vector<std::string_view>& args, const std::filesystem::path& path) {
  // Exact word counts pick the command. "init" alone makes the local file, while "init --server
  // SETTINGS" makes the central tables; any other shape of init, list or export is a usage error.
  if (args.size() == 1 && args[0] == "status") return logdb::showStatus(std::cout) ? kOk : kFailed;
  if (args.size() == 1 && args[0] == "init") {
    logdb::initLogDatabase(path);
    std::cout << "created " << path.string() << '\n';
    return kOk;
  }
  if (args.size() == 3 && args[0] == "init" && args[1] == "--server") {
    return logdb::initCentralStore(args[2], std::cout, std::cerr);
  }
  // sync, report and summary check their own flags. sync goes straight to runSync without opening
  // the local file here.
  if (!args.empty() && args[0] == "sync") {
    auto request = parseSync(args);
    return request ? logdb::runSync(*request, std::cout, std::cerr) : usage();
  }
  if (!args.empty() && args[0] == "report") {
    auto request = parseReport(args);
    return request ? runReport(path, *request) : usage();
  }
  if (!args.empty() && args[0] == "summary") {
    auto request = parseSummary(args);
    return request ? runSummary(path, *request) : usage();
  }
  // list takes exactly a table name; export takes exactly a table name and --csv.
  bool list = args.size() == 2 && args[0] == "list";
  bool exportCsv = args.size() == 3 && args[0] == "export" && args[2] == "--csv";
  if (!list && !exportCsv) return usage();
  platform::database::CDaoDatabase database;
  openForReading(database, path);
  // The table name is read as UTF-8 and handed to the database as UTF-16.
  auto table = platform::text::utf8ToUtf16(args[1]);
  if (list) {
    logdb::listTable(database, table, std::cout);
  } else {
    logdb::exportCsv(database, table, std::cout);
  }
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  platform::base::protectStandardStreams();
  // --help and --version end the run here with 0, before the database path is even looked up.
  if (platform::base::answerInfoRequest(argc, argv, "qz3317vt-logdb",
                                        std::string(kUsageText) + std::string(kHelpText))) {
    return 0;
  }
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // The path is taken outside the try, so the local database's failures can be reported with it.
  auto path = logrecorder::logDatabasePath();
  try {
    return run(args, path);
  } catch (const platform::database::CDaoException& error) {
    // The database's UTF-16 description is turned into UTF-8 for the message.
    platform::base::reportProblem(path.string() + ": " +
                                  platform::text::utf16ToUtf8(error.description()));
    return kFailed;
  } catch (const platform::postgres::PgException& error) {
    std::cerr << "qz3317vt-logdb: the central store: " << error.what() << '\n';
    return kFailed;
  }
}

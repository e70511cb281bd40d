// The sync into the central store: rows of several workstations each
// stored once, a sync killed anywhere and run again, a server that is
// down, the remembered server with the status it leaves, and the refusal
// of settings that hold a password.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <random>
#include <thread>

#include "central_fixture.h"
#include "database/database.h"
#include "logrecorder/logdb/central_sync.h"
#include "logrecorder/record_paths.h"

namespace recorder_test {
namespace {

using testing_support::readFile;
using testing_support::writeFile;

// Rows cycle through three user names, days 1 to 28 of 2026-12 without zero padding, and pages 1 +
// i % 5. For example, i = 7 gives day 8 and 3 pages.
std::vector<TableRow> printRows(const std::string& computer, int count) {
  std::vector<TableRow> rows;
  for (int i = 0; i < count; ++i) {
    rows.push_back(printRow("用户" + std::to_string(i % 3), computer,
                            "2026-12-" + std::to_string(1 + i % 28) + " 09:00:00", 1 + i % 5));
  }
  return rows;
}

// Counts newline characters, so a one-line message ending in "\n" counts as 1.
std::size_t lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(CentralTest, ThreeWorkstationsEachStoreEveryRowOnce) {
  std::vector<std::unique_ptr<Workstation>> stations;
  for (int i = 0; i < 3; ++i) {
    auto& station = *stations.emplace_back(std::make_unique<Workstation>());
    auto name = "PC" + std::to_string(i);
    // Station i gets 10 + i print rows, one network scan row and one copy row, so its first sync
    // stores 12 + i rows: 12, 13 and 14.
    station.add("PRINTDOC", printRows(name, 10 + i));
    station.add("ScanLog_NET", {{name, "anna", "scan.pdf", "平板", "彩色", "300", "2",
                                 "2026-12-03 10:00", "扫描成功"}});
    station.add("CopyLog", {{"2026/12/4 11:00", "3", "3"}});
    auto sync = station.logdb({"sync", "--server", settings(), "--workstation", name});
    ASSERT_EQ(sync.exitCode, 0) << sync.err;
    EXPECT_EQ(sync.out, "qz3317vt-logdb: synced: stored " + std::to_string(12 + i) + " rows\n");
  }
  // A second round finds nothing new, and a new row goes in alone.
  stations[1]->add("PRINTDOC", printRows("PC1", 1));
  // This round passes no --workstation, and only station 1 has a new row to store.
  for (const auto& station : stations) ASSERT_EQ(station->logdb({"sync", "--server", settings()}).exitCode, 0);

  // 10 + 11 + 12 print rows from the first round plus the one added row make 34. The three
  // identical copy rows are all kept, because each database has its own database_id.
  EXPECT_EQ(value("SELECT count(*) FROM \"PRINTDOC\""), "34");
  EXPECT_EQ(value("SELECT count(*) FROM \"ScanLog_NET\""), "3");
  EXPECT_EQ(value("SELECT count(*) FROM \"CopyLog\""), "3");
  EXPECT_EQ(value("SELECT count(DISTINCT database_id) FROM \"CopyLog\""), "3")
      << "each database has an id of its own, even on one computer";
  // 11 is the rows that station 1's first sync, run with --workstation PC1, stored. The added row
  // went in through a sync without that option.
  EXPECT_EQ(value("SELECT count(*) FROM \"PRINTDOC\" WHERE workstation = 'PC1'"), "11");
  // The values as the recorder wrote them, and the day and pages read from them.
  auto copy = query("SELECT \"复印时间\", \"复印页数\", usage_day, usage_pages FROM \"CopyLog\" LIMIT 1");
  ASSERT_EQ(copy.rows.size(), 1u);
  // The raw text 2026/12/4 11:00 is kept as written, next to the derived day 2026-12-04 and 3
  // pages.
  EXPECT_EQ(copy.rows[0], (platform::postgres::PgRow{"2026/12/4 11:00", "3", "2026-12-04", "3"}));
  // Pages per station are 30 for 10 rows, 31 for 11 and 33 for 12, plus 1 for the added row: 95 in
  // all.
  EXPECT_EQ(value("SELECT sum(usage_pages) FROM \"PRINTDOC\""), "95");
}

TEST_F(CentralTest, ALocalTableThatCannotBeReadEndsTheSyncAfterTheTablesBeforeIt) {
  Workstation station;
  station.add("PRINTDOC", printRows("PC", 120));
  {
    platform::database::CDaoDatabase db;
    db.open(station.database(), false, false, logrecorder::kLogDatabaseConnect);
    // With ScanLog dropped, reading that table fails partway through the sync.
    db.execute(u"DROP TABLE ScanLog");
  }
  // With batches of 50, the 120 print rows go in as 50, 50 and 20 before the sync reaches the
  // missing table.
  auto sync = station.logdb({"sync", "--server", settings(), "--batch", "50"});
  EXPECT_EQ(sync.exitCode, 1);
  EXPECT_EQ(lines(sync.err), 1u) << sync.err;
  EXPECT_NE(sync.err.find("ScanLog"), std::string::npos) << sync.err;
  EXPECT_TRUE(sync.err.ends_with("; the sync stopped there, and the rows it did not store wait for the next one\n"))
      << sync.err;
  EXPECT_EQ(value("SELECT count(*) FROM \"PRINTDOC\""), "120") << "the tables before it are stored";
}

TEST_F(CentralTest, ASecondInitChangesNothingAndSaysWhy) {
  Workstation station;
  station.add("CopyLog", {{"2026-12-01", "1", "1"}});
  ASSERT_EQ(station.logdb({"sync", "--server", settings()}).exitCode, 0);
  // A database that already has the central tables makes init fail with exit 1. The synced row and
  // the two PRINTDOC indexes stay as they were.
  auto again = station.logdb({"init", "--server", settings()});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_TRUE(again.err.starts_with("qz3317vt-logdb: the central tables were not made: ")) << again.err;
  EXPECT_EQ(lines(again.err), 1u) << again.err;
  EXPECT_EQ(value("SELECT count(*) FROM \"CopyLog\""), "1");
  EXPECT_EQ(value("SELECT count(*) FROM pg_indexes WHERE tablename = 'PRINTDOC'"), "2")
      << "the unique key and the day's index";
}

TEST_F(CentralTest, ASummaryOfTheServerMatchesOneOfTheSameRowsInOneLocalFile) {
  // Two workstations sync; a third local file holds all their rows.
  Workstation first, second, together;
  // These rows hold edge cases: an empty user, the time "no time", a date with slashes, and a row
  // whose pages value is empty.
  std::vector<TableRow> prints{printRow("anna", "PC1", "2026-12-01 08:00", 3),
                               printRow("", "PC1", "no time", 2),
                               printRow("李雷", "PC2", "2026/12/2 9:00", 5, "打印取消"),
                               {"bob", "PC2", "x", "2026-12-31", "", "1", "打印失败"}};
  std::vector<TableRow> scans{{"PC2", "韩梅梅", "a.pdf", "平板", "彩色", "300", "4",
                               "2026-12-02 10:00", "扫描成功"}};
  first.add("PRINTDOC", {prints[0], prints[1]});
  second.add("PRINTDOC_NET", {prints[2], prints[3]});
  second.add("ScanLog", scans);
  second.add("CopyLog", {{"2026-12-05", "7", "7"}});
  together.add("PRINTDOC", {prints[0], prints[1]});
  together.add("PRINTDOC_NET", {prints[2], prints[3]});
  together.add("ScanLog", scans);
  together.add("CopyLog", {{"2026-12-05", "7", "7"}});
  ASSERT_EQ(first.logdb({"sync", "--server", settings()}).exitCode, 0);
  ASSERT_EQ(second.logdb({"sync", "--server", settings()}).exitCode, 0);

  // Each request runs once on the local file with everything and once against the server; stdout
  // and stderr must match byte for byte. request.back() labels any failure.
  for (const std::vector<std::string>& request :
       {std::vector<std::string>{"summary"}, {"summary", "--by", "user"},
        {"summary", "--by", "computer", "--csv"},
        {"summary", "--by", "day", "--from", "2026-12-02", "--to", "2026-12-30"}}) {
    auto local = together.logdb(request);
    auto withServer = request;
    withServer.insert(withServer.end(), {"--server", settings()});
    auto central = first.logdb(withServer);
    EXPECT_EQ(central.exitCode, 0) << central.err;
    EXPECT_EQ(central.out, local.out) << request.back();
    EXPECT_EQ(central.err, local.err) << request.back();
  }
  // The print pages total 3 + 2 + 5, plus 0 for the empty pages value, which makes 10. Scan and
  // copy each have one job.
  auto total = first.logdb({"summary", "--server", settings()});
  EXPECT_EQ(total.out,
            "records  print jobs  print pages  scan jobs  scan pages  copy jobs  copy pages\n"
            "all               4           10          1           4          1           7\n");
}

TEST_F(CentralTest, ASyncKilledAnywhereAndRunAgainLeavesEachRowOnce) {
  Workstation station;
  // With 20000 rows and batches of 50, a sync stores many batches, which leaves room for a kill
  // between them.
  station.add("PRINTDOC", printRows("PC", 20000));
  station.add("CopyLog", std::vector<TableRow>(500, TableRow{"2026-12-01", "1", "1"}));
  auto stored = [this] { return std::stol(value("SELECT count(*) FROM \"PRINTDOC\"")); };
  // A fixed seed makes the kill delays the same on every run.
  std::mt19937 random(23);
  std::uniform_int_distribution<int> afterBatchMs(0, 30);
  int killedMidway = 0;
  for (int round = 0; round < 20; ++round) {
    // Each kill falls at a random point after the sync has stored a batch
    // in this round: reading, sending or committing the next ones.
    long before = stored();
    int pid = station.startLogdb({"sync", "--server", settings(), "--batch", "50"});
    int status = 0;
    bool ended = false;
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 2 ms until the process ends on its own, the server's count grows or 60 s pass.
    // Once all PRINTDOC rows are stored the count stops moving, so later rounds wait for the
    // process to end or for the limit.
    while (!ended && stored() == before && std::chrono::steady_clock::now() < limit) {
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(afterBatchMs(random)));
      ::kill(pid, SIGKILL);
      // Reaps the killed child before the next round starts another one.
      testing_support::waitExit(pid);
    }
    long now = stored();
    // Only a kill that left PRINTDOC partly stored counts.
    if (now > before && now < 20000) ++killedMidway;
    // More rows arrive between the killed syncs.
    station.add("CopyLog", {{"2026-12-02", "2", "2"}});
  }
  EXPECT_GT(killedMidway, 0) << "no sync was killed between its batches";
  auto finish = station.logdb({"sync", "--server", settings(), "--batch", "50"});
  ASSERT_EQ(finish.exitCode, 0) << finish.err;
  EXPECT_EQ(value("SELECT count(*) FROM \"PRINTDOC\""), "20000");
  // 500 copy rows plus one added in each of 20 rounds make 520. Their pages are 500 × 1 + 20 × 2 =
  // 540.
  EXPECT_EQ(value("SELECT count(*) FROM \"CopyLog\""), "520");
  EXPECT_EQ(value("SELECT count(DISTINCT local_rowid) FROM \"PRINTDOC\""), "20000");
  // Together with the distinct count, this shows every local row from 1 to 20000 stored once, with
  // none skipped.
  EXPECT_EQ(value("SELECT min(local_rowid) || '-' || max(local_rowid) FROM \"PRINTDOC\""), "1-20000");
  EXPECT_EQ(value("SELECT sum(usage_pages) FROM \"CopyLog\""), std::to_string(500 + 40));
}

TEST_F(CentralTest, ASyncWhileTheServerIsDownStoresNothingAndTheNextOneStoresAll) {
  Workstation station;
  station.add("PRINTDOC", printRows("PC", 4));
  // The settings name a loopback port from freeLoopbackPort, so the connection has no server to
  // reach.
  auto down = "host=127.0.0.1 port=" + std::to_string(freeLoopbackPort()) + " dbname=x user=postgres";
  auto sync = station.logdb({"sync", "--server", down});
  EXPECT_EQ(sync.exitCode, 1);
  EXPECT_EQ(sync.out, "");
  EXPECT_EQ(lines(sync.err), 1u) << sync.err;
  EXPECT_TRUE(sync.err.starts_with("qz3317vt-logdb: the central store did not take the rows (")) << sync.err;
  EXPECT_TRUE(sync.err.ends_with("); they wait in the local database for the next sync\n")) << sync.err;
  EXPECT_EQ(station.count("PRINTDOC"), 4u);
  auto status = station.logdb({"status"});
  // The rows that were not stored stay counted as waiting, and the failure shows in status.
  EXPECT_NE(status.out.find("  waiting: 4 rows (PRINTDOC 4)\n"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find(", failed: "), std::string::npos) << status.out;

  // The same with the server stopped: nothing half stored.
  server_->stop();
  EXPECT_EQ(station.logdb({"sync", "--server", settings()}).exitCode, 1);
  ASSERT_TRUE(server_->start());
  EXPECT_EQ(value("SELECT count(*) FROM \"PRINTDOC\""), "0");
  ASSERT_EQ(station.logdb({"sync", "--server", settings()}).exitCode, 0);
  EXPECT_EQ(value("SELECT count(*) FROM \"PRINTDOC\""), "4");
}

TEST_F(CentralTest, ARememberedServerServesLaterSyncsAndStatusShowsWhatWaits) {
  Workstation station;
  // Exit 2, with no --server and nothing remembered, is kept apart from exit 1, which means the
  // server could not take the rows.
  EXPECT_EQ(station.logdb({"sync"}).exitCode, 2) << "no server yet";
  station.add("CopyLog", {{"2026-12-01", "1", "1"}});
  auto first = station.logdb({"sync", "--server", settings(), "--remember"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // --remember writes the sync INI file under the root.
  EXPECT_NE(readFile(station.root() / "ProgramData/VARN/QZ3317VT/QZ3317VT_SYNC.INI").size(), 0u);
  station.add("CopyLog", {{"2026-12-02", "2", "2"}, {"2026-12-03", "3", "3"}});
  auto status = station.logdb({"status"});
  EXPECT_NE(status.out.find("central store: " + settings() + "\n  last sync: "), std::string::npos)
      << status.out;
  // The status shows the last sync's 1 stored row and the 2 copy rows added since.
  EXPECT_NE(status.out.find(", stored 1 row\n  waiting: 2 rows (CopyLog 2)\n"), std::string::npos)
      << status.out;

  // Without --server this sync uses the remembered settings and stores only the 2 waiting rows.
  auto later = station.logdb({"sync"});
  ASSERT_EQ(later.exitCode, 0) << later.err;
  EXPECT_EQ(later.out, "qz3317vt-logdb: synced: stored 2 rows\n");
  status = station.logdb({"status"});
  EXPECT_NE(status.out.find("  waiting: 0 rows\n"), std::string::npos) << status.out;
}

TEST_F(CentralTest, APasswordComesFromPgpassAndNeverFromTheSettings) {
  // Gives the clerk role access to the tables that init made in SetUp.
  query("GRANT ALL ON ALL TABLES IN SCHEMA public TO clerk");
  Workstation station;
  station.add("CopyLog", {{"2026-12-01", "1", "1"}});
  auto clerk = "postgresql://clerk@127.0.0.1:" + std::to_string(server_->port()) + "/" + database_;
  // Settings that hold a password are refused, whatever their form.
  for (const auto& withPassword :
       {clerk.substr(0, 18) + ":" + PrivatePostgres::kClerkPassword + clerk.substr(18),
        "host=127.0.0.1 user=clerk password=" + std::string(PrivatePostgres::kClerkPassword)}) {
    auto sync = station.logdb({"sync", "--server", withPassword, "--remember"});
    EXPECT_EQ(sync.exitCode, 2) << withPassword;
    EXPECT_NE(sync.err.find("password"), std::string::npos) << sync.err;
    // A refused setting must not be remembered, even with --remember.
    EXPECT_FALSE(std::filesystem::exists(station.root() / "ProgramData/VARN/QZ3317VT/QZ3317VT_SYNC.INI"));
  }
  // init refuses a password in keyword settings with the same exit 2.
  EXPECT_EQ(station.logdb({"init", "--server", "password=x host=127.0.0.1"}).exitCode, 2);

  // PGPASSFILE names a file that does not exist, so no password is found and the connection fails
  // with exit 1.
  auto noPassword = station.logdb({"sync", "--server", clerk},
                                  {{"PGPASSFILE", (station.root() / "none").string()}});
  EXPECT_EQ(noPassword.exitCode, 1);
  writeFile(station.root() / "pgpass",
            "127.0.0.1:*:*:clerk:" + std::string(PrivatePostgres::kClerkPassword) + "\n");
  // libpq ignores a password file that group or others can read, so the file is set to owner read
  // and write only.
  std::filesystem::permissions(station.root() / "pgpass", std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
  auto withPgpass = station.logdb({"sync", "--server", clerk},
                                  {{"PGPASSFILE", (station.root() / "pgpass").string()}});
  EXPECT_EQ(withPgpass.exitCode, 0) << withPgpass.err;
  EXPECT_EQ(value("SELECT count(*) FROM \"CopyLog\""), "1");
}

}  // namespace
}  // namespace recorder_test

namespace recorder_test {
namespace {

TEST_F(CentralTest, TwoSyncsOfOneDatabaseAtOnceStoreEachRowOnce) {
  // Two users' syncs are not kept apart by the per-user lock: both start
  // from the same point, and the unique key decides.
  Workstation station;
  station.add("PRINTDOC", printRows("PC", 2000));
  // Both threads share these options and one local database, without the per-user lock around
  // them.
  logdb::SyncOptions options{"PC", 50};
  std::array<logdb::SyncResult, 2> results;
  std::vector<std::thread> syncs;
  for (auto& result : results) {
    // Each thread writes only its own slot through target. Both joins finish before results is
    // read.
    syncs.emplace_back([&, target = &result] {
      *target = logdb::syncToServer(station.database(), settings(), options);
    });
  }
  for (auto& sync : syncs) sync.join();
  // A sum of exactly 2000 means no row was counted as stored by both syncs. Each sync still
  // reports PRINTDOC synced up to row 2000.
  EXPECT_EQ(results[0].stored + results[1].stored, 2000u);
  EXPECT_EQ(results[0].syncedUpTo.at("PRINTDOC"), 2000);
  EXPECT_EQ(results[1].syncedUpTo.at("PRINTDOC"), 2000);
  EXPECT_EQ(value("SELECT count(*) FROM \"PRINTDOC\""), "2000");
}

}  // namespace
}  // namespace recorder_test

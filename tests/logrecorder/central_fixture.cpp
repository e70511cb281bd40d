// Workstations with their databases, and the central store of a test.
#include "central_fixture.h"

#include "database/database.h"
#include "database/query.h"
#include "logrecorder/logdb/log_admin.h"
#include "logrecorder/record_paths.h"
#include "text/codepage.h"

namespace recorder_test {

namespace {

// Quotes a UTF-8 value as an SQL text literal in UTF-16 and doubles each single quote so the value
// cannot end the literal early. For example, O'Neil becomes 'O''Neil' and an empty value becomes
// ''. Every value goes in as text, whatever the column's type.
std::u16string sqlText(const std::string& value) {
  std::u16string quoted = u"'";
  for (char16_t c : platform::text::utf8ToUtf16(value)) {
    if (c == u'\'') quoted += u'\'';
    quoted += c;
  }
  return quoted + u"'";
}

}  // namespace

// The log database is made under this Workstation's own temporary root before any add, count or
// logdb call, so each instance starts with an empty database of its own.
Workstation::Workstation() { logdb::initLogDatabase(database()); }

std::filesystem::path Workstation::database() const {
  return root() / "ProgramData/VARN/QZ3317VT/QZ3317VT.MDB";
}

// Each row becomes its own INSERT of its values in column order, all between one BEGIN and one
// COMMIT. An empty rows vector runs only BEGIN and COMMIT.
void Workstation::add(const std::string& table, const std::vector<TableRow>& rows) const {
  platform::database::CDaoDatabase db;
  db.open(database(), false, false, logrecorder::kLogDatabaseConnect);
  // One statement per call: the engine reads a long text of many
  // statements again from each statement on.
  db.execute(u"BEGIN");
  for (const auto& row : rows) {
    std::u16string sql = u"INSERT INTO \"" + platform::text::utf8ToUtf16(table) + u"\" VALUES (";
    // The separator goes before every value but the first, so the row {"a", "b"} gives VALUES
    // ('a', 'b').
    for (std::size_t i = 0; i < row.size(); ++i) sql += (i ? u", " : u"") + sqlText(row[i]);
    db.execute(sql + u")");
  }
  db.execute(u"COMMIT");
}

// Runs SELECT count(*) and parses the single row's first column as unsigned decimal text.
std::size_t Workstation::count(const std::string& table) const {
  platform::database::CDaoDatabase db;
  db.open(database(), false, true, logrecorder::kLogDatabaseConnect);
  platform::database::DatabaseQuery query(
      db, u"SELECT count(*) FROM \"" + platform::text::utf8ToUtf16(table) + u"\"");
  query.next();
  return std::stoull(platform::text::utf16ToUtf8(*query.row()[0]));
}

// Runs QZ_LOGDB with args appended and waits for it. The caller's env is copied, and its
// QZ3317VT_ROOT is set to this root, replacing any value the caller gave for that key.
testing_support::RunResult Workstation::logdb(const std::vector<std::string>& args,
                                              const std::map<std::string, std::string>& env) const {
  std::vector<std::string> argv{QZ_LOGDB};
  argv.insert(argv.end(), args.begin(), args.end());
  auto withRoot = env;
  withRoot["QZ3317VT_ROOT"] = root().string();
  return testing_support::runProgram(argv, withRoot);
}

// Does not wait for the process. Its output goes to logdb.out and logdb.err in the root, and the
// caller must reap the returned pid, as the kill test does with waitpid and waitExit.
int Workstation::startLogdb(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{QZ_LOGDB};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::spawnToFiles(argv, root() / "logdb.out", root() / "logdb.err",
                                       {{"QZ3317VT_ROOT", root().string()}});
}

// A failed ASSERT here stops the test before its body runs. Each test gets a fresh database, and
// init runs once from a throwaway Workstation, so the central tables exist before any sync.
void CentralTest::SetUp() {
  server_ = sharedPostgres();
  ASSERT_NE(server_, nullptr);
  database_ = server_->freshDatabase();
  settings_ = server_->settings(database_);
  Workstation maker;
  auto init = maker.logdb({"init", "--server", settings_});
  ASSERT_EQ(init.exitCode, 0) << init.err;
}

// Opens a new connection for each call, using this test's settings.
platform::postgres::PgResult CentralTest::query(const std::string& sql) const {
  platform::postgres::PgConnection connection(settings_);
  return connection.query(sql);
}

// A row count other than one records a failure but still returns. It gives the empty string when
// there are no rows or no columns, and the text "NULL" for an SQL NULL.
std::string CentralTest::value(const std::string& sql) const {
  auto result = query(sql);
  EXPECT_EQ(result.rows.size(), 1u) << sql;
  if (result.rows.empty() || result.rows[0].empty()) return {};
  return result.rows[0][0].value_or("NULL");
}

// The document name and the copies value "1" are fixed, and pages becomes decimal text.
TableRow printRow(const std::string& user, const std::string& computer, const std::string& time,
                  int pages, const std::string& result) {
  return {user, computer, "文档.pdf", time, std::to_string(pages), "1", result};
}

}  // namespace recorder_test

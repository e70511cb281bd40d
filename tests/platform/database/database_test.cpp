// The database module on real SQLCipher files: the password, appending
// through a recordset, conversion at set time, pending rows, locks.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/query.h"
#include "base/fake_clock.h"
#include "database/recordset.h"
#include "text/codepage.h"
#include "tests/support/temp_root.h"

namespace platform::database {
namespace {


using testing_support::readFile;
using testing_support::writeFile;

// Connection text carrying the password that SetUp creates the file with; every open in these
// tests reuses it unless it is checking a wrong one.
constexpr std::u16string_view kConnect = u";pwd=40937271";
using Rows = std::vector<std::vector<std::optional<std::u16string>>>;

class DatabaseTest : public ::testing::Test {
 protected:
  // Every test starts from a new encrypted file holding table T. 名 has a length limit of 4, x
  // defaults to 'dflt', and c must stay below 100.
  void SetUp() override {
    CDaoDatabase db;
    db.create(file_, kConnect);
    db.execute(
        u"CREATE TABLE T (名 VARCHAR(4), n INTEGER, d DATETIME, x TEXT DEFAULT 'dflt', "
        u"c INTEGER CHECK (c < 100));");
  }

  Rows rows() {
    CDaoDatabase db;
    // The third argument true opens read-only, as ExclusiveAndReadOnlyOpens shows. Ordering by
    // rowid returns rows in insertion order.
    db.open(file_, false, true, kConnect);
    DatabaseQuery query(db, u"SELECT * FROM T ORDER BY rowid");
    Rows result;
    while (query.next()) result.push_back(query.row());
    return result;
  }

  // Throws the kind of a CDaoException from `action`, or nullopt.
  template <typename Action>
  static std::optional<DaoErrorKind> failureOf(Action&& action) {
    // Returns the kind of the first CDaoException that `action` throws, or nullopt if it finishes.
    // Every such exception must carry a non-empty description. Exceptions of other types pass
    // through.
    try {
      action();
    } catch (const CDaoException& error) {
      EXPECT_FALSE(error.description().empty());
      return error.kind();
    }
    return std::nullopt;
  }

  // `root_` is declared before `file_` so the path initialiser can use it.
  testing_support::TempRoot root_;
  std::filesystem::path file_ = root_.path() / "test.db";
};

TEST_F(DatabaseTest, AnAppendedRowHoldsItsConvertedValuesAndTheDefaults) {
  CDaoDatabase db;
  // "PWD" differs from kConnect's "pwd" only in letter case, and still opens.
  db.open(file_, false, false, u";PWD=40937271");  // the name in any letter case
  CDaoRecordset rs(db);
  rs.open(CDaoRecordset::kOpenDynaset, u"Select * from T", 0);
  rs.addNew();
  rs.setFieldValue(u"名", u"中文");
  rs.setFieldValue(u"N", u"42");  // field names ignore ASCII letter case
  // The slash form with single-digit parts is stored as ISO text with seconds, so "2024/5/6 7:08"
  // reads back as "2024-05-06 07:08:00".
  rs.setFieldValue(u"d", u"2024/5/6 7:08");
  rs.update();
  rs.close();
  db.close();
  // The integer 42 reads back as the text "42". x took its column default, and c, never set, stays
  // NULL.
  EXPECT_EQ(rows(), (Rows{{u"中文", u"42", u"2024-05-06 07:08:00", u"dflt", std::nullopt}}));
  // A plain SQLite file starts with this header text, so a different start shows the bytes on disk
  // are encrypted.
  EXPECT_NE(readFile(file_).substr(0, 15), "SQLite format 3");
}

TEST_F(DatabaseTest, OpeningFailsForAMissingFileAndAWrongPassword) {
  CDaoDatabase db;
  EXPECT_EQ(failureOf([&] { db.open(root_.path() / "missing.db", false, false, kConnect); }),
            DaoErrorKind::CannotOpen);
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "missing.db"));
  EXPECT_EQ(failureOf([&] { db.open(file_, false, false, u";pwd=40937272"); }),
            DaoErrorKind::NotADatabase);
  // An empty connection text, with no password at all, also fails as NotADatabase rather than
  // opening.
  EXPECT_EQ(failureOf([&] { db.open(file_, false, false, u""); }), DaoErrorKind::NotADatabase);
  // 2048 bytes of 't' form a file that exists but is no database under any password.
  writeFile(root_.path() / "text.db", std::string(2048, 't'));
  EXPECT_EQ(failureOf([&] { db.open(root_.path() / "text.db", false, false, kConnect); }),
            DaoErrorKind::NotADatabase);
  // None of the failed opens leaves the object open.
  EXPECT_FALSE(db.isOpen());
}

TEST_F(DatabaseTest, CreateNeverTouchesAnExistingFile) {
  auto before = readFile(file_);
  CDaoDatabase db;
  // create refuses an existing file with Exists, and the file's bytes stay the same.
  EXPECT_EQ(failureOf([&] { db.create(file_, kConnect); }), DaoErrorKind::Exists);
  EXPECT_EQ(readFile(file_), before);
}

TEST_F(DatabaseTest, SettingAFieldFailsAtOnceForUnknownNamesAndUnfitValues) {
  CDaoDatabase db;
  db.open(file_, false, false, kConnect);
  CDaoRecordset rs(db);
  rs.open(CDaoRecordset::kOpenDynaset, u"Select * from T", 0);
  // Setting a field with no addNew before it is a State error.
  EXPECT_EQ(failureOf([&] { rs.setFieldValue(u"n", u"1"); }), DaoErrorKind::State);  // no addNew
  rs.addNew();
  EXPECT_EQ(failureOf([&] { rs.setFieldValue(u"nope", u"1"); }), DaoErrorKind::UnknownField);
  // The two-character 中文 fit the 4-limit column in the first test, but these five characters do
  // not. The failure comes at set time, not at update.
  EXPECT_EQ(failureOf([&] { rs.setFieldValue(u"名", u"五个字符啊"); }), DaoErrorKind::Conversion);
  EXPECT_EQ(failureOf([&] { rs.setFieldValue(u"n", u"x"); }), DaoErrorKind::Conversion);
  // February 30 does not exist, so dates are checked as calendar dates and not only by shape.
  EXPECT_EQ(failureOf([&] { rs.setFieldValue(u"d", u"2024-02-30"); }), DaoErrorKind::Conversion);
  // The engine's own constraints are checked when the row is stored.
  rs.setFieldValue(u"c", u"100");
  EXPECT_EQ(failureOf([&] { rs.update(); }), DaoErrorKind::Constraint);
  rs.setFieldValue(u"c", u"99");  // the row is still pending after a failed update
  rs.update();
  EXPECT_EQ(failureOf([&] { rs.update(); }), DaoErrorKind::State);  // stored, nothing pending
  rs.close();
  db.close();
  // Exactly one row went in: the one with c = 99.
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(DatabaseTest, APendingRowIsDiscardedByCloseDestroyAndAddNew) {
  CDaoDatabase db;
  db.open(file_, false, false, kConnect);
  {
    CDaoRecordset rs(db);
    rs.open(CDaoRecordset::kOpenDynaset, u"Select * from T", 0);
    rs.addNew();
    rs.setFieldValue(u"n", u"1");
    // close discards the row built since addNew, and nothing is written.
    rs.close();
  }
  {
    CDaoRecordset rs(db);
    rs.open(CDaoRecordset::kOpenDynaset, u"Select * from T", 0);
    rs.addNew();
    rs.setFieldValue(u"n", u"2");
  }  // destroyed while pending
  {
    CDaoRecordset rs(db);
    rs.open(CDaoRecordset::kOpenDynaset, u"Select * from T", 0);
    rs.addNew();
    rs.setFieldValue(u"n", u"3");
    // A second addNew drops the value set for n, so the stored row has only x.
    rs.addNew();  // starts over: n is unset again
    rs.setFieldValue(u"x", u"only");
    rs.update();
  }
  db.close();
  // Only the row from the third block exists. n, 名, d and c are NULL there because nothing set
  // them after the last addNew.
  EXPECT_EQ(rows(), (Rows{{std::nullopt, std::nullopt, std::nullopt, u"only", std::nullopt}}));
}

TEST_F(DatabaseTest, RecordsetsOpenOnlyOnOneExistingTable) {
  CDaoDatabase db;
  db.open(file_, false, false, kConnect);
  db.execute(u"CREATE TABLE U (k INTEGER)");
  CDaoRecordset rs(db);
  // An unknown table is a Statement error from the engine.
  EXPECT_EQ(failureOf([&] { rs.open(CDaoRecordset::kOpenDynaset, u"Select * from Missing", 0); }),
            DaoErrorKind::Statement);
  // A join and a computed column are both refused as State: the recordset only opens on one
  // table's own rows.
  EXPECT_EQ(failureOf([&] { rs.open(CDaoRecordset::kOpenDynaset, u"Select * from T, U", 0); }),
            DaoErrorKind::State);
  EXPECT_EQ(failureOf([&] { rs.open(CDaoRecordset::kOpenDynaset, u"Select n + 1 from T", 0); }),
            DaoErrorKind::State);
  // Any open type other than kOpenDynaset is refused.
  EXPECT_EQ(failureOf([&] { rs.open(1, u"Select * from T", 0); }), DaoErrorKind::State);
  // After these failures the recordset is still closed.
  EXPECT_FALSE(rs.isOpen());
  db.close();
  // Once its database is closed, the recordset cannot open.
  EXPECT_EQ(failureOf([&] { rs.open(CDaoRecordset::kOpenDynaset, u"Select * from T", 0); }),
            DaoErrorKind::State);
}

TEST_F(DatabaseTest, ALockHeldByAnotherWriterIsWaitedForThenReported) {
  CDaoDatabase holder;
  holder.open(file_, false, false, kConnect);
  // BEGIN IMMEDIATE takes the write lock and holds it until COMMIT, so every other writer is
  // blocked.
  holder.execute(u"BEGIN IMMEDIATE");

  CDaoDatabase db;
  db.open(file_, false, false, kConnect);
  db.setLockWait(std::chrono::milliseconds(50));
  CDaoRecordset rs(db);
  rs.open(CDaoRecordset::kOpenDynaset, u"Select * from T", 0);
  rs.addNew();
  rs.setFieldValue(u"n", u"7");
  // update retries for the 50 ms set above, then gives up with Busy.
  EXPECT_EQ(failureOf([&] { rs.update(); }), DaoErrorKind::Busy);
  holder.execute(u"COMMIT");
  rs.update();  // the pending row survives the failure and goes in now
  rs.close();
  db.close();
  EXPECT_EQ(rows().size(), 1u);
}

// The wait runs on the database's clock: a fake one lets the whole wait pass
// at once, and it gives up only when the wait is over.
TEST_F(DatabaseTest, TheLockWaitRunsOnTheClock) {
  CDaoDatabase holder;
  holder.open(file_, false, false, kConnect);
  holder.execute(u"BEGIN IMMEDIATE");

  base::FakeClock clock;
  // This database measures its lock wait on the fake clock instead of real time.
  CDaoDatabase db(clock);
  db.open(file_, false, false, kConnect);
  db.setLockWait(std::chrono::seconds(30));
  CDaoRecordset rs(db);
  rs.open(CDaoRecordset::kOpenDynaset, u"Select * from T", 0);
  rs.addNew();
  EXPECT_EQ(failureOf([&] { rs.update(); }), DaoErrorKind::Busy);
  // The sleeps add up to exactly the 30 s set: the wait neither stopped early nor ran past its
  // limit.
  EXPECT_EQ(clock.slept(), std::chrono::seconds(30));
}

// The rowid handed over before the commit is the new row's; an exception
// there rolls the row back.
TEST_F(DatabaseTest, UpdateTellsTheRowidBeforeItCommits) {
  CDaoDatabase db;
  db.open(file_, false, false, kConnect);
  CDaoRecordset rs(db);
  rs.open(CDaoRecordset::kOpenDynaset, u"Select * from T", 0);
  rs.addNew();
  rs.setFieldValue(u"n", u"1");
  // The callback runs inside update, after the insert and before the commit. Its exception
  // propagates out of update and undoes the insert, but the pending row stays, since the next
  // update stores it without setting n again.
  EXPECT_THROW(rs.update([](std::int64_t) { throw std::runtime_error("no"); }),
               std::runtime_error);
  std::int64_t noted = 0;
  rs.update([&](std::int64_t rowid) { noted = rowid; });
  DatabaseQuery query(db, u"SELECT rowid, n FROM T");
  ASSERT_TRUE(query.next());
  // A rowid of 1 shows the rolled-back attempt left no row ahead of this one.
  EXPECT_EQ(noted, 1);
  EXPECT_EQ(query.row()[0], u"1");
  EXPECT_FALSE(query.next()) << "the rolled back row is not there";
}

TEST_F(DatabaseTest, ExclusiveAndReadOnlyOpens) {
  {
    CDaoDatabase exclusive;
    // The second argument true opens the file exclusively.
    exclusive.open(file_, true, false, kConnect);
    CDaoDatabase other;
    other.setLockWait(std::chrono::milliseconds(50));
    // While the exclusive open is alive, even a read-only open waits its 50 ms and then fails with
    // Busy.
    EXPECT_EQ(failureOf([&] { other.open(file_, false, true, kConnect); }), DaoErrorKind::Busy);
  }
  CDaoDatabase db;
  db.open(file_, false, true, kConnect);
  CDaoRecordset rs(db);
  rs.open(CDaoRecordset::kOpenDynaset, u"Select * from T", 0);
  rs.addNew();
  // A read-only open still lets a row be built. The refusal comes only when update tries to store
  // it.
  EXPECT_EQ(failureOf([&] { rs.update(); }), DaoErrorKind::ReadOnly);
}

// Damage found on the way in leaves the file as it was.
TEST_F(DatabaseTest, ADamagedFileIsNotWritten) {
  {
    CDaoDatabase db;
    db.open(file_, false, false, kConnect);
    // The 8000-byte zeroblob makes the file several pages long, so cutting 1024 bytes and 100
    // bytes below both leave a partial file.
    db.execute(u"CREATE TABLE Filler (v TEXT); INSERT INTO Filler VALUES (zeroblob(8000));");
  }
  auto intact = readFile(file_);
  // Cut short: the header promises pages the file does not have.
  std::filesystem::resize_file(file_, intact.size() - 1024);
  auto cut = readFile(file_);
  CDaoDatabase db;
  EXPECT_EQ(failureOf([&] { db.open(file_, false, false, kConnect); }), DaoErrorKind::Damaged);
  // The failed open left the cut file byte for byte as it was.
  EXPECT_EQ(readFile(file_), cut);

  // Cut inside the last page: it opens, but nothing is written.
  writeFile(file_, intact.substr(0, intact.size() - 100));
  cut = readFile(file_);
  {
    // The same object is reused after its failed open above.
    db.open(file_, false, false, kConnect);
    CDaoRecordset rs(db);
    rs.open(CDaoRecordset::kOpenDynaset, u"Select * from T", 0);
    rs.addNew();
    EXPECT_EQ(failureOf([&] { rs.update(); }), DaoErrorKind::Damaged);
    db.close();
  }
  EXPECT_EQ(readFile(file_), cut);

  // T's page overwritten (T is the table made first, on page 2).
  writeFile(file_, intact.substr(0, 1024 + 100) + std::string(50, '\0') + intact.substr(1024 + 150));
  auto damaged = readFile(file_);
  db.open(file_, false, false, kConnect);
  CDaoRecordset rs(db);
  rs.open(CDaoRecordset::kOpenDynaset, u"Select * from T", 0);
  rs.addNew();
  rs.setFieldValue(u"n", u"1");
  // Only that the update fails is checked, not which kind of failure comes back.
  EXPECT_TRUE(failureOf([&] { rs.update(); }).has_value());
  rs.close();
  db.close();
  // Whatever the failure, the damaged file is not written.
  EXPECT_EQ(readFile(file_), damaged);
}

TEST_F(DatabaseTest, AQueryFailsOnceItsDatabaseIsClosed) {
  CDaoDatabase db;
  db.open(file_, false, true, kConnect);
  DatabaseQuery query(db, u"SELECT name FROM sqlite_master");
  EXPECT_EQ(query.columnNames(), std::vector<std::u16string>{u"name"});
  ASSERT_TRUE(query.next());
  // sqlite_master holds a single entry here: table T, made in SetUp.
  EXPECT_EQ(query.row()[0], u"T");
  EXPECT_FALSE(query.next());
  db.close();
  // Stepping a query after its database closed is a State error, not a crash.
  EXPECT_EQ(failureOf([&] { query.next(); }), DaoErrorKind::State);
}

}  // namespace
}  // namespace platform::database

namespace platform::database {
namespace {

TEST_F(DatabaseTest, ADefinedFunctionGroupsAndSumsInTheEngine) {
  CDaoDatabase db;
  db.open(file_, false, false, kConnect);
  // Four rows: ('a', 1), ('A', 2), ('b', NULL) and (NULL, 5).
  db.execute(u"INSERT INTO T (名, n) VALUES ('a', 1), ('A', 2), ('b', NULL), (NULL, 5)");
  // Folds ASCII case; NULL and the empty name stay NULL; integers come back as numbers.
  db.defineFunction(u"folded", [](const std::optional<std::u16string>& value)
                                   -> std::optional<FieldValue> {
    if (!value || value->empty()) return std::nullopt;
    std::u16string folded = *value;
    // Only ASCII A to Z move, by 32 to their lower case. Characters such as 名 pass unchanged.
    for (auto& c : folded) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    return folded;
  });
  db.defineFunction(u"twice", [](const std::optional<std::u16string>& value)
                                  -> std::optional<FieldValue> {
    if (!value) return std::nullopt;
    // The argument arrives as text, so it is parsed back into an integer. Only NULL and integer
    // values reach it here.
    return std::int64_t{2} * std::stoll(text::utf16ToUtf8(*value));
  });
  DatabaseQuery query(db, u"SELECT folded(名), sum(twice(n)), count(twice(n)) FROM T "
                          u"GROUP BY 1 ORDER BY 1");
  Rows grouped;
  while (query.next()) grouped.push_back(query.row());
  // The NULL group holds 5, so the sum is 10 and the count 1. Group "a" merges a and A: the sum is
  // 2 + 4 = 6 and the count 2. In group "b" twice gives NULL, so the sum is NULL and the count 0.
  // NULL sorts first in ascending order.
  EXPECT_EQ(grouped, (Rows{{std::nullopt, u"10", u"1"}, {u"a", u"6", u"2"}, {u"b", std::nullopt, u"0"}}));
}

TEST_F(DatabaseTest, AFunctionThatThrowsFailsItsStatementWithTheDescription) {
  CDaoDatabase db;
  db.open(file_, false, false, kConnect);
  db.execute(u"INSERT INTO T (n) VALUES (1)");
  db.defineFunction(u"broken", [](const std::optional<std::u16string>&) -> std::optional<FieldValue> {
    throw CDaoException(DaoErrorKind::Other, u"坏了");
  });
  DatabaseQuery query(db, u"SELECT broken(n) FROM T");
  try {
    // The function runs only when the statement is stepped, so the failure surfaces from next().
    query.next();
    ADD_FAILURE() << "the statement went through";
  } catch (const CDaoException& error) {
    EXPECT_NE(error.description().find(u"坏了"), std::u16string::npos);
  }
  CDaoDatabase closed;
  // Defining a function on a database that is not open throws, even for an empty function object.
  EXPECT_THROW(closed.defineFunction(u"f", {}), CDaoException);
}

}  // namespace
}  // namespace platform::database

namespace platform::database {
namespace {

TEST_F(DatabaseTest, RowsReadAsUtf8AreTheUtf16RowsConverted) {
  CDaoDatabase db;
  db.open(file_, false, false, kConnect);
  // 'a''b' is SQL quoting for the text a'b. The empty 名 must stay an empty text, and the NULL x
  // must stay null, in both forms.
  db.execute(u"INSERT INTO T (名, n, x) VALUES ('打印', 7, NULL), ('', -1, 'a''b')");
  DatabaseQuery wide(db, u"SELECT 名, n, x FROM T ORDER BY rowid");
  // Two identical queries step in lockstep, so each rowUtf8 can be compared with the row() of the
  // same position.
  DatabaseQuery narrow(db, u"SELECT 名, n, x FROM T ORDER BY rowid");
  std::size_t rows = 0;
  while (wide.next()) {
    ASSERT_TRUE(narrow.next());
    auto expected = wide.row();
    auto utf8 = narrow.rowUtf8();
    ASSERT_EQ(utf8.size(), expected.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      // A null must sit at the same column in both forms.
      ASSERT_EQ(utf8[i].has_value(), expected[i].has_value()) << i;
      if (utf8[i]) {
        EXPECT_EQ(*utf8[i], text::utf16ToUtf8(*expected[i])) << i;
      }
    }
    ++rows;
  }
  // The UTF-8 query has no rows beyond the two the UTF-16 one gave.
  EXPECT_FALSE(narrow.next());
  EXPECT_EQ(rows, 2u);
}

}  // namespace
}  // namespace platform::database

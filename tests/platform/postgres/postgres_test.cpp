// The PostgreSQL client module: COPY's text fields and the reading of
// connection settings in process, and a connection to the test program's
// private server: values both ways, COPY, and the kinds of failure.
#include <gtest/gtest.h>

#include "postgres/connect_options.h"
#include "postgres/connection.h"
#include "tests/support/private_postgres.h"

namespace platform::postgres {
namespace {

TEST(PostgresCopyText, FieldsEscapeWhatCopyReadsAsSyntax) {
  struct Case {
    PgValue value;
    std::string_view field;
  };
  // A backslash before N is doubled so COPY reads text and not NULL. Each invalid byte becomes one
  // replacement sequence: three for the 3-byte surrogate and two each for the overlong and the cut
  // pair.
  for (const auto& [value, field] : std::initializer_list<Case>{
           {std::nullopt, "\\N"},                 // NULL
           {"", ""},                              // the empty text is no NULL
           {"\\N", "\\\\N"},                      // a text that looks like NULL
           {"a\tb\nc\rd", "a\\tb\\nc\\rd"},       // column and row separators
           {"打印成功", "打印成功"},              // UTF-8 as it is
           {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},        // NUL, which text cannot hold
           {"\xED\xA0\x80x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},  // a lone surrogate
           {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},          // an overlong "/"
           {"\xE6\x89", "\xEF\xBF\xBD\xEF\xBF\xBD"},          // a cut sequence
           {"\xF0\x9F\x96\xA8", "\xF0\x9F\x96\xA8"}}) {      // four bytes, valid
    std::string line;
    // The field is appended, so `line` starting empty equals the field alone.
    appendCopyField(line, value);
    // "NULL" is only the failure message for the null case.
    EXPECT_EQ(line, field) << value.value_or("NULL");
  }
}

TEST(PostgresConnectOptions, BothFormsAreReadAndABadStringIsRefused) {
  auto uri = connectOptions("postgresql://clerk@db.office:5433/usage?sslmode=require");
  EXPECT_EQ(uri.at("host"), "db.office");
  EXPECT_EQ(uri.at("port"), "5433");
  EXPECT_EQ(uri.at("user"), "clerk");
  EXPECT_EQ(uri.at("dbname"), "usage");
  EXPECT_EQ(uri.at("sslmode"), "require");
  // The URI names no password, so no password key is added.
  EXPECT_FALSE(uri.contains("password"));
  // A quoted value keeps its space.
  auto pairs = connectOptions("host=db.office password='x y'");
  EXPECT_EQ(pairs.at("password"), "x y");
  try {
    // An unknown key refuses the whole string, and the message names that key.
    connectOptions("host=db.office nonsense=1");
    ADD_FAILURE() << "an unknown option was taken";
  } catch (const PgException& error) {
    EXPECT_EQ(error.kind(), PgErrorKind::BadSettings);
    EXPECT_NE(std::string(error.what()).find("nonsense"), std::string::npos) << error.what();
  }
}

class PostgresServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One server is shared by all tests, while each test gets a fresh database so tables made by
    // one test never meet another.
    server_ = testing_support::sharedPostgres();
    ASSERT_NE(server_, nullptr);
    settings_ = server_->settings(server_->freshDatabase());
  }
  testing_support::PrivatePostgres* server_ = nullptr;
  std::string settings_;
};

TEST_F(PostgresServerTest, ValuesGoBothWaysAsTextAndCopyLoadsRows) {
  PgConnection connection(settings_);
  connection.execute("CREATE TABLE t (a text, b bigint UNIQUE)");
  // Parameters go as text. The quote inside needs no escaping, and the null parameter comes back
  // null.
  auto echoed = connection.query("SELECT $1::text AS a, $2::text AS b", {"用户 'x'", std::nullopt});
  EXPECT_EQ(echoed.columns, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(echoed.rows, (std::vector<PgRow>{{"用户 'x'", std::nullopt}}));

  std::string data;
  // Fields are joined by a tab and rows end with a newline: the COPY text format that
  // appendCopyField escapes for.
  for (const auto& [a, b] : std::initializer_list<std::pair<PgValue, PgValue>>{
           {"tab\there", "1"}, {std::nullopt, "2"}, {"line\nbreak\\", "3"}}) {
    appendCopyField(data, a);
    data += '\t';
    appendCopyField(data, b);
    data += '\n';
  }
  // copyIn returns the number of rows loaded.
  EXPECT_EQ(connection.copyIn("COPY t (a, b) FROM STDIN", data), 3u);
  auto rows = connection.query("SELECT a FROM t ORDER BY b").rows;
  EXPECT_EQ(rows, (std::vector<PgRow>{{"tab\there"}, {std::nullopt}, {"line\nbreak\\"}}));
}

TEST_F(PostgresServerTest, FailuresComeAsTheirKindsAndTheConnectionGoesOn) {
  PgConnection connection(settings_);
  connection.execute("CREATE TABLE t (b bigint UNIQUE); INSERT INTO t VALUES (1)");
  // Returns the kind of the failure, or Other when the statement ran.
  auto kindOf = [&](const std::string& sql) {
    try {
      connection.execute(sql);
    } catch (const PgException& error) {
      EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos) << "one line";
      return error.kind();
    }
    return PgErrorKind::Other;
  };
  EXPECT_EQ(kindOf("INSERT INTO t VALUES (1)"), PgErrorKind::Constraint);
  EXPECT_EQ(kindOf("SELECT * FROM missing"), PgErrorKind::Statement);
  // After two failed statements the connection still answers, and the duplicate insert added
  // nothing.
  EXPECT_EQ(connection.query("SELECT count(*) FROM t").rows[0][0], "1");
  try {
    // The table already holds 1, so this COPY row breaks the unique key.
    connection.copyIn("COPY t (b) FROM STDIN", "1\n");
    ADD_FAILURE() << "a row broke the unique key and COPY took it";
  } catch (const PgException& error) {
    EXPECT_EQ(error.kind(), PgErrorKind::Constraint) << error.what();
  }

  // A free loopback port with nothing listening, so the connection attempt is refused.
  auto closed = "host=127.0.0.1 port=" + std::to_string(testing_support::freeLoopbackPort()) +
                " dbname=x";
  try {
    PgConnection refused(closed, 2);
    ADD_FAILURE() << "connected to a closed port";
  } catch (const PgException& error) {
    EXPECT_EQ(error.kind(), PgErrorKind::CannotConnect);
    std::string message = error.what();
    EXPECT_EQ(message.find_first_of("\n\t"), std::string::npos) << message;
    // A message of several lines comes back as one line with its parts joined by "; ".
    EXPECT_NE(message.find("; "), std::string::npos) << "the hint's line joined: " << message;
  }
}

}  // namespace
}  // namespace platform::postgres

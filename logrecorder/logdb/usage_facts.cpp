// The GROUP BY query of the usage facts, for the local file and the server.
#include "logrecorder/logdb/usage_facts.h"

#include "database/query.h"
#include "logrecorder/logdb/central_schema.h"
#include "logrecorder/logdb/log_summary.h"
#include "text/codepage.h"

namespace logdb {

namespace {

// Where the two stores differ: how the day and the page count are read.
struct Dialect {
  // Each of the two hooks builds the SQL expression for one table's day or page count.
  std::string (*day)(const UsageTable&);
  std::string (*pages)(const UsageTable&);
};

// A table lacking the column, such as CopyLog for user, computer and result, selects the literal
// '', so every query returns the same seven columns. A null in a present column also becomes ''.
std::string columnOrEmpty(std::u16string_view column) {
  return column.empty() ? std::string("''") : "coalesce(" + quotedName(column) + ", '')";
}

// The columns come in order: day, user, computer, result, jobs, the sum of readable pages, and the
// rows without a readable page count. count(x) skips nulls, so a group of 5 rows with 2 unreadable
// counts gives 5 - 3 = 2. coalesce makes a sum over no readable pages 0.
std::string factQuery(const UsageTable& table, const Dialect& dialect) {
  return "SELECT " + dialect.day(table) + ", " + columnOrEmpty(table.user) + ", " +
         columnOrEmpty(table.computer) + ", " + columnOrEmpty(table.result) +
         ", count(*), coalesce(sum(" + dialect.pages(table) + "), 0), count(*) - count(" +
         dialect.pages(table) + ") FROM " + quotedName(table.name) + " GROUP BY 1, 2, 3, 4";
}

constexpr Dialect kLocal{
    [](const UsageTable& table) { return "qz_day(" + quotedName(table.time) + ")"; },
    [](const UsageTable& table) { return "qz_pages(" + quotedName(table.pages) + ")"; }};

// The server reads the columns the sync filled, and these are named the same in every table.
constexpr Dialect kServer{[](const UsageTable&) { return std::string("usage_day::text"); },
                          [](const UsageTable&) { return std::string("usage_pages"); }};

// A missing number, or one pagesOf cannot read, becomes 0.
std::int64_t integer(const std::optional<std::string>& text) {
  return text ? pagesOf(*text).value_or(0) : 0;
}

// row[0] stays optional, so a group whose time text gave no day keeps no day.
UsageFact factOf(const UsageTable& table, const std::vector<std::optional<std::string>>& row) {
  return {&table,       row[0],           row[1].value_or(""), row[2].value_or(""),
          row[3].value_or(""), integer(row[4]), integer(row[5]),     integer(row[6])};
}

std::optional<std::string> utf8(const std::optional<std::u16string>& text) {
  if (!text) return std::nullopt;
  return platform::text::utf16ToUtf8(*text);
}

// Must run on the connection before any local fact query, because that query calls both functions.
// Each returns nothing for text dayOf or pagesOf cannot read, which the query's count and coalesce
// then skip.
void defineReaders(platform::database::CDaoDatabase& database) {
  using platform::database::FieldValue;
  database.defineFunction(u"qz_day", [](const std::optional<std::u16string>& value)
                                          -> std::optional<FieldValue> {
    auto day = dayOf(value ? platform::text::utf16ToUtf8(*value) : std::string());
    if (!day) return std::nullopt;
    return platform::text::utf8ToUtf16(*day);
  });
  database.defineFunction(u"qz_pages", [](const std::optional<std::u16string>& value)
                                            -> std::optional<FieldValue> {
    auto pages = pagesOf(value ? platform::text::utf16ToUtf8(*value) : std::string());
    if (!pages) return std::nullopt;
    return *pages;
  });
}

}  // namespace

std::vector<UsageFact> localUsageFacts(platform::database::CDaoDatabase& database) {
  defineReaders(database);
  std::vector<UsageFact> facts;
  // One query runs per table, so facts come in kUsageTables order; each value is turned into UTF-8
  // first.
  for (const auto& table : kUsageTables) {
    platform::database::DatabaseQuery query(
        database, platform::text::utf8ToUtf16(factQuery(table, kLocal)));
    while (query.next()) {
      std::vector<std::optional<std::string>> row;
      for (const auto& value : query.row()) row.push_back(utf8(value));
      facts.push_back(factOf(table, row));
    }
  }
  return facts;
}

std::vector<UsageFact> serverUsageFacts(platform::postgres::PgConnection& server) {
  std::vector<UsageFact> facts;
  for (const auto& table : kUsageTables) {
    for (const auto& row : server.query(factQuery(table, kServer)).rows) {
      facts.push_back(factOf(table, row));
    }
  }
  return facts;
}

}  // namespace logdb

// The usage report's figures from usage facts, the outcome classes of
// result texts, and the page's escaping of names from the log.
#include <gtest/gtest.h>

#include <sstream>

#include "logrecorder/logdb/html_report.h"
#include "logrecorder/logdb/usage_report.h"

namespace logdb {
namespace {

// Searches kUsageTables by name and throws std::logic_error when no table matches, so a misspelt
// table name fails the test instead of leaving a fact without its table.
const UsageTable& table(std::u16string_view name) {
  for (const auto& table : kUsageTables) {
    if (table.name == name) return table;
  }
  throw std::logic_error("no such table");
}

// Builds a UsageFact that points at the named table. std::nullopt for the day models a row without
// a date, and the last field is always 0 here.
UsageFact fact(std::u16string_view tableName, std::optional<std::string> day, std::string user,
               std::string computer, std::string result, std::int64_t jobs, std::int64_t pages) {
  return {&table(tableName), std::move(day), std::move(user), std::move(computer),
          std::move(result), jobs, pages, 0};
}

// Each case is checked separately, and the result text is streamed on failure so that the failing
// case is named.
TEST(UsageReportTest, ResultTextsFallIntoFourOutcomes) {
  struct Case {
    std::string_view result;
    Outcome outcome;
  };
  for (const auto& [result, outcome] : std::initializer_list<Case>{
           {"打印成功", Outcome::Completed},     // the bridge's three texts
           {"打印取消", Outcome::Canceled},
           {"打印失败", Outcome::Failed},
           {"Job CANCELED by user", Outcome::Canceled},  // letter case does not matter
           {"aborted", Outcome::Failed},
           {"error: ok later", Outcome::Failed},  // failure words win over success words
           {"Completed", Outcome::Completed},
           {"", Outcome::Other},
           {"扫描中", Outcome::Other}}) {
    EXPECT_EQ(outcomeOf(result), outcome) << result;
  }
}

// The range from 2026-02-01 to 2026-03-31 keeps four facts. Dora's fact of 2026-01-01 falls before
// it, and carl's undated fact is left out.
TEST(UsageReportTest, FiguresCountTheFactsOfTheRangeWithEmptyDaysFilled) {
  std::vector<UsageFact> facts{
      fact(u"PRINTDOC", "2026-02-27", "anna", "PC1", "打印成功", 2, 10),
      fact(u"PRINTDOC_NET", "2026-03-01", "bob", "PC2", "打印取消", 1, 4),
      fact(u"ScanLog", "2026-03-01", "anna", "PC2", "扫描失败", 3, 6),
      fact(u"CopyLog", "2026-02-28", "", "", "", 1, 7),
      fact(u"PRINTDOC", std::nullopt, "carl", "PC3", "打印成功", 5, 50),  // no date
      fact(u"PRINTDOC", "2026-01-01", "dora", "PC4", "打印成功", 1, 99),  // before the range
  };
  auto report = makeUsageReport(facts, {"2026-02-01", "2026-03-31"}, "test");
  ASSERT_EQ(report.days.size(), 3u) << "the first to the last day with rows";
  EXPECT_EQ(report.days[0].first, "2026-02-27");
  EXPECT_EQ(report.days[0].second.print, 10);
  EXPECT_EQ(report.days[1].first, "2026-02-28");
  EXPECT_EQ(report.days[1].second.copy, 7);
  // On 2026-03-01, bob's 4 network print pages and anna's 6 scan pages give 10.
  EXPECT_EQ(report.days[2].second.print + report.days[2].second.scan, 10);
  // Anna has 10 print pages plus 6 scan pages, making 16, and bob has 4. The CopyLog fact has no
  // user, and no empty name shows up in the ranking.
  EXPECT_EQ(report.topUsers, (std::vector<std::pair<std::string, std::int64_t>>{{"anna", 16}, {"bob", 4}}));
  // PC1 has 10 pages. PC2 also has 10, from bob's 4 and anna's 6.
  EXPECT_EQ(report.topComputers,
            (std::vector<std::pair<std::string, std::int64_t>>{{"PC1", 10}, {"PC2", 10}}));
  // Only anna's PRINTDOC fact counts as USB printing here, with 2 jobs. The network pages come
  // from bob's PRINTDOC_NET fact alone.
  EXPECT_EQ(report.usbPrinting.jobs, 2);
  EXPECT_EQ(report.networkPrinting.pages, 4);
  // Outcomes are counted in jobs. Anna's 2 completed and bob's 1 canceled fill the first two
  // slots, and the scan's 3 failed jobs land in the third.
  EXPECT_EQ(report.printOutcomes, (std::array<std::int64_t, 4>{2, 1, 0, 0}));
  EXPECT_EQ(report.scanOutcomes, (std::array<std::int64_t, 4>{0, 0, 3, 0}));
  // The 14 print pages are anna's 10 and bob's 4. Copy and scan pages are not included.
  EXPECT_EQ(report.total.printPages, 14);
  // Carl's undated fact has 5 jobs, and these are reported as left out of the range.
  EXPECT_EQ(report.undatedLeftOut, 5);

  // With an empty range every dated fact counts. The days run from 2026-01-01 to 2026-03-01, which
  // is 31 + 28 + 1 = 60, and undated facts are no longer reported as left out.
  auto all = makeUsageReport(facts, {}, "test");
  EXPECT_EQ(all.days.size(), 60u) << "2026-01-01 to 2026-03-01";
  EXPECT_EQ(all.topUsers.front(), (std::pair<std::string, std::int64_t>{"dora", 99}));
  EXPECT_EQ(all.undatedLeftOut, 0);
}

// Users 0 to 11 print i pages each. Odd users print in 2020 and even users in 2026, a span of six
// years.
TEST(UsageReportTest, OnlyTheTopTenAreRankedAndLongSpansShowOnlyDaysWithRows) {
  std::vector<UsageFact> facts;
  for (int i = 0; i < 12; ++i) {
    facts.push_back(fact(u"PRINTDOC", i % 2 ? "2020-01-01" : "2026-01-01",
                         "user" + std::to_string(i), "PC", "", 1, i));
  }
  auto report = makeUsageReport(facts, {}, "test");
  // The ranking runs from user11 with 11 pages down to user2 with 2 pages, so user0 and user1 are
  // cut off.
  ASSERT_EQ(report.topUsers.size(), kTop);
  EXPECT_EQ(report.topUsers.front().first, "user11");
  EXPECT_EQ(report.topUsers.back().first, "user2");
  // Over this long span only the two days that have rows are listed, not every day in between.
  EXPECT_EQ(report.days.size(), 2u);
}

TEST(UsageReportTest, NamesFromTheLogAreEscapedAndThePageFetchesNothing) {
  std::vector<UsageFact> facts{
      fact(u"PRINTDOC", "2026-03-01", "<script>alert('x')</script>", "PC&1", "", 1, 3)};
  std::ostringstream page;
  writeHtmlReport(makeUsageReport(facts, {}, "a \"quoted\" source"), "now", page);
  // The whole page must not contain "<script", so neither the user name nor any script tag of its
  // own may appear.
  EXPECT_EQ(page.str().find("<script"), std::string::npos);
  EXPECT_NE(page.str().find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos);
  // The computer name is placed in a data-label attribute with its ampersand escaped, followed by
  // its 3 pages as data-value.
  EXPECT_NE(page.str().find("data-label=\"PC&amp;1\" data-value=\"3\""), std::string::npos);
  EXPECT_NE(page.str().find("a &quot;quoted&quot; source"), std::string::npos);
  EXPECT_EQ(page.str().find("http://"), page.str().find("http://www.w3.org/2000/svg"))
      << "the only address is the SVG namespace";
  for (const auto* fetching : {"url(", " src=", " href=", "@import", "https:"}) {
    EXPECT_EQ(page.str().find(fetching), std::string::npos) << fetching;
  }
  // The content security policy in the page allows no source at all except inline styles.
  EXPECT_NE(page.str().find("content=\"default-src 'none'; style-src 'unsafe-inline'\""),
            std::string::npos);
}

}  // namespace
}  // namespace logdb

// The usage report: the same page from the central store and from one
// local file holding the same rows, and the page opened in headless
// Chromium, its charts' numbers and its text read back against sums made
// here from the test's own rows.
#include <map>
#include <regex>

#include "central_fixture.h"
#include "headless_chromium.h"

namespace recorder_test {
namespace {

using testing_support::readFile;

const std::vector<std::string> kUsers{"王芳", "李雷", "anna"};
const std::vector<std::string> kComputers{"PC-甲", "PC-乙"};

// The test's rows, and the figures the report must show for them.
struct Usage {
  std::map<std::string, std::vector<TableRow>> rows;  // by table
  std::map<std::string, std::map<std::string, long>> perDay;  // kind -> day -> pages
  std::map<std::string, long> users, computers, printing, outcomes;
  long printJobs = 0, printPages = 0;

  Usage() {
    for (std::size_t i = 0; i < 30; ++i) {
      auto day = "2026-12-0" + std::to_string(1 + i % 5);
      int pages = 1 + static_cast<int>(i % 4);
      std::string result = i % 7 == 0 ? "打印取消" : i % 11 == 0 ? "打印失败" : "打印成功";
      bool network = i % 3 == 0;
      rows[network ? "PRINTDOC_NET" : "PRINTDOC"].push_back(
          printRow(kUsers[i % 3], kComputers[i % 2], day + " 08:30:00", pages, result));
      perDay["print"][day] += pages;
      users[kUsers[i % 3]] += pages;
      computers[kComputers[i % 2]] += pages;
      printing[network ? "network pages" : "USB pages"] += pages;
      if (result != "打印成功") outcomes[result == "打印取消" ? "print canceled" : "print failed"] += 1;
      ++printJobs;
      printPages += pages;
    }
    for (std::size_t i = 0; i < 6; ++i) {
      auto day = "2026-12-0" + std::to_string(2 + i % 3);
      std::string result = i % 4 == 0 ? "扫描失败" : "扫描成功";
      rows["ScanLog"].push_back({kComputers[i % 2], kUsers[i % 3], "s.pdf", "平板", "彩色", "300",
                                 "2", day + " 10:00", result});
      perDay["scan"][day] += 2;
      users[kUsers[i % 3]] += 2;
      computers[kComputers[i % 2]] += 2;
      if (i % 4 == 0) outcomes["scan failed"] += 1;
    }
    for (int i = 0; i < 4; ++i) rows["CopyLog"].push_back({"2026/12/3 11:00", "5", "5"});
    perDay["copy"]["2026-12-03"] = 20;
  }
};

// The bars of the page: series -> label -> value.
std::map<std::string, std::map<std::string, long>> barsOf(const std::string& dom) {
  std::map<std::string, std::map<std::string, long>> bars;
  std::regex rect("<rect [^>]*data-series=\"([^\"]*)\" data-label=\"([^\"]*)\" data-value=\"([0-9]+)\"");
  for (std::sregex_iterator it(dom.begin(), dom.end(), rect), end; it != end; ++it) {
    bars[(*it)[1]][(*it)[2]] = std::stol((*it)[3]);
  }
  return bars;
}

// The text of the section with `id`: its tags dropped, blanks folded.
std::string sectionText(const std::string& dom, const std::string& id) {
  auto start = dom.find("<section id=\"" + id + "\"");
  auto end = dom.find("</section>", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  auto text = std::regex_replace(dom.substr(start, end - start), std::regex("<svg[^]*?</svg>"), " ");
  text = std::regex_replace(text, std::regex("<[^>]*>"), " ");
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

// Bars whose value is 0 stand for days without rows of a kind.
std::map<std::string, long> withoutZeros(std::map<std::string, long> values) {
  std::erase_if(values, [](const auto& entry) { return entry.second == 0; });
  return values;
}

class CentralReportTest : public CentralTest {
 protected:
  // Three workstations share the rows, sync twice, and the report is made
  // from the server.
  std::filesystem::path serverReport(const Workstation& home) {
    std::vector<std::unique_ptr<Workstation>> stations(3);
    for (auto& station : stations) station = std::make_unique<Workstation>();
    std::size_t n = 0;
    for (const auto& [table, rows] : usage_.rows) {
      std::vector<std::vector<TableRow>> shares(stations.size());
      for (const auto& row : rows) shares[n++ % shares.size()].push_back(row);
      for (std::size_t i = 0; i < shares.size(); ++i) stations[i]->add(table, shares[i]);
    }
    for (int round = 0; round < 2; ++round) {
      for (const auto& station : stations) {
        EXPECT_EQ(station->logdb({"sync", "--server", settings()}).exitCode, 0);
      }
    }
    auto page = home.root() / "server.html";
    auto run = home.logdb({"report", "--html", page.string(), "--server", settings()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "report written to " + page.string() + "\n");
    return page;
  }

  Usage usage_;
};

TEST_F(CentralReportTest, TheServersPageAndTheLocalFilesPageShowTheSameFigures) {
  Workstation together;
  for (const auto& [table, rows] : usage_.rows) together.add(table, rows);
  auto serverPage = readFile(serverReport(together));
  auto localPath = together.root() / "local.html";
  ASSERT_EQ(together.logdb({"report", "--html", localPath.string()}).exitCode, 0);
  auto localPage = readFile(localPath);
  auto withoutSource = [](const std::string& page) {
    return std::regex_replace(page, std::regex("<p class=\"source\">[^\n]*\n"), "");
  };
  EXPECT_EQ(withoutSource(serverPage), withoutSource(localPage));
  EXPECT_NE(serverPage.find("<p class=\"source\">central store " + settings() + " · all days · made "),
            std::string::npos);

  // A range keeps its days only.
  auto ranged = together.root() / "ranged.html";
  ASSERT_EQ(together.logdb({"report", "--html", ranged.string(), "--from", "2026-12-02", "--to",
                            "2026-12-03", "--server", settings()}).exitCode, 0);
  auto days = barsOf(readFile(ranged))["copy"];
  EXPECT_EQ(days, (std::map<std::string, long>{{"2026-12-02", 0}, {"2026-12-03", 20}}));
}

TEST_F(CentralReportTest, ChromiumShowsTheSumsOfTheRowsInChartsAndText) {
  Workstation home;
  auto page = serverReport(home);
  auto dom = loadedDom(page);
  ASSERT_NE(dom.find("QZ3317VT usage report"), std::string::npos) << dom.substr(0, 500);
  auto bars = barsOf(dom);
  for (const auto& kind : {"print", "scan", "copy"}) {
    EXPECT_EQ(withoutZeros(bars[kind]), usage_.perDay[kind]) << kind;
  }
  // The rankings hold every name here (fewer than ten), each with its pages.
  std::map<std::string, long> ranked;
  for (const auto& [label, value] : bars["bar"]) ranked[label] = value;
  std::map<std::string, long> expected = usage_.users;
  expected.insert(usage_.computers.begin(), usage_.computers.end());
  EXPECT_EQ(ranked, expected);
  EXPECT_EQ(bars["usb"]["USB pages"], usage_.printing["USB pages"]);
  EXPECT_EQ(bars["network"]["network pages"], usage_.printing["network pages"]);
  std::map<std::string, long> troubles;
  for (const auto& series : {"failed", "canceled"}) {
    for (const auto& [label, value] : bars[series]) troubles[label] = value;
  }
  EXPECT_EQ(withoutZeros(troubles), usage_.outcomes);

  // The text of the tables says the same.
  EXPECT_NE(sectionText(dom, "totals").find("print " + std::to_string(usage_.printJobs) + " " +
                                            std::to_string(usage_.printPages)),
            std::string::npos)
      << sectionText(dom, "totals");
  auto users = sectionText(dom, "top-users");
  for (const auto& [user, pages] : usage_.users) {
    EXPECT_NE(users.find(" " + user + " " + std::to_string(pages) + " "), std::string::npos) << users;
  }

  auto png = home.root() / "report.png";
  ASSERT_TRUE(screenshot(page, png, 1000, 1600));
  auto bytes = readFile(png);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_GT(bytes.size(), 20000u) << "a page with charts, not a blank one";
}

}  // namespace
}  // namespace recorder_test

// The backend's tables and formats in process: status codes to state
// reasons (all 65 codes), device URIs, command files, the report lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "backend/command_file.h"
#include "backend/device_uri.h"
#include "backend/state_reasons.h"
#include "backend/status_report.h"
#include "bridge/reason_map.h"
#include "monitor/core/status_table.h"

namespace {

std::string kindWord(monitor::StatusKind kind) {
  switch (kind) {
    case monitor::StatusKind::Error: return "error";
    case monitor::StatusKind::Warning: return "warning";
    case monitor::StatusKind::Normal: return "report";
  }
  return "";
}

monitor::StatusKind kindOf(int code) {
  auto row = std::find_if(monitor::kStatusTable.begin(), monitor::kStatusTable.end(),
                          [code](const monitor::StatusRow& r) { return r.code == code; });
  return row->kind;
}

TEST(StateReasons, EveryCodeOfTheStatusTableGivesItsVendorReasonWithItsKind) {
  for (const auto& row : monitor::kStatusTable) {
    auto reasons = backend::reasonsFor({row.code});
    std::string vendor = "qz3317vt-status-" + std::to_string(row.code) + "-" + kindWord(row.kind);
    EXPECT_TRUE(reasons.contains(vendor)) << row.name;
    // At most the vendor reason and one standard keyword.
    EXPECT_LE(reasons.size(), 2U) << row.name;
    EXPECT_EQ(backend::isError(row.code), row.kind == monitor::StatusKind::Error) << row.name;
  }
}

// A desktop sees the standard keyword; the bridge, reading it back on a
// queue without the vendor reason, must land on a code of the same kind.
TEST(StateReasons, EveryStandardKeywordReadsBackAsACodeOfTheSameKind) {
  for (const auto& row : monitor::kStatusTable) {
    auto standard = backend::standardReason(row.code);
    if (!standard) continue;
    int back = bridge::statusCodeFor(platform::print::QueueState::Processing, {std::string(*standard)});
    EXPECT_EQ(kindOf(back), row.kind) << row.name << " " << *standard << " -> " << back;
    // A printer that does not answer is a report in CUPS's words, as its
    // own backends say it; every other error stops the job as an error.
    bool error = row.kind == monitor::StatusKind::Error && *standard != "offline-report";
    EXPECT_TRUE(standard->ends_with(error ? "-error" : "-report")) << row.name << " " << *standard;
  }
}

TEST(StateReasons, NamedStatesGiveTheKeywordsDesktopsKnow) {
  EXPECT_EQ(backend::reasonsFor({44114}),
            (std::set<std::string>{"media-jam-error", "qz3317vt-status-44114-error"}));
  EXPECT_EQ(backend::standardReason(40021), "cover-open-error");
  EXPECT_EQ(backend::standardReason(40309), "toner-empty-error");
  EXPECT_EQ(backend::standardReason(10209), "toner-low-report");
  // Codes outside the table (the printer's own 1) say nothing; normal rows
  // only their vendor reason.
  EXPECT_TRUE(backend::reasonsFor({1, 12345}).empty());
  EXPECT_EQ(backend::reasonsFor({40000}), (std::set<std::string>{"qz3317vt-status-40000-report"}));
}

TEST(ReasonTracker, AddsNewReasonsAndRemovesThoseGone) {
  backend::ReasonTracker tracker;
  EXPECT_EQ(tracker.update(backend::reasonsFor({44114})),
            (std::vector<std::string>{"STATE: +media-jam-error,qz3317vt-status-44114-error"}));
  // Unchanged: nothing to say.
  EXPECT_TRUE(tracker.update(backend::reasonsFor({44114})).empty());
  // The jam clears while the toner runs low.
  EXPECT_EQ(tracker.update(backend::reasonsFor({10209})),
            (std::vector<std::string>{"STATE: -media-jam-error,qz3317vt-status-44114-error",
                                      "STATE: +qz3317vt-status-10209-warning,toner-low-report"}));
  EXPECT_EQ(tracker.update({}),
            (std::vector<std::string>{"STATE: -qz3317vt-status-10209-warning,toner-low-report"}));
}

TEST(DeviceUri, RoundTripsDevicePaths) {
  for (std::string path : {"sim:1:7", "usb:1-2.3:1.0", "a path/with%odd\\bytes\xC4"}) {
    auto uri = backend::deviceUri(path);
    EXPECT_TRUE(uri.starts_with("qz3317vt://QZ3317VT/")) << uri;
    // The path travels as one URI segment.
    EXPECT_EQ(uri.substr(20).find_first_of(" \\/:"), std::string::npos) << uri;
    EXPECT_EQ(backend::devicePathOf(uri), path) << uri;
  }
  EXPECT_EQ(backend::deviceUri("sim:1:7"), "qz3317vt://QZ3317VT/sim%3A1%3A7");
}

TEST(DeviceUri, RefusesOtherUris) {
  for (const char* uri : {"usb://VARN/QZ3317VT", "qz3317vt://QZ3317VT/", "qz3317vt://Other/x",
                          "qz3317vt://QZ3317VT/ab%4", "qz3317vt://QZ3317VT/%zz", ""}) {
    EXPECT_FALSE(backend::devicePathOf(uri).has_value()) << uri;
  }
}

TEST(CommandFile, TakesCommandsWithoutCommentsOrBlanks) {
  EXPECT_TRUE(backend::isCommandFile("#CUPS-COMMAND\nReportLevels\n"));
  EXPECT_FALSE(backend::isCommandFile("%!PS-Adobe-3.0\n"));
  EXPECT_EQ(backend::commandsOf("#CUPS-COMMAND\r\n# a comment\n\n  ReportLevels  \r\nClean all\n"),
            (std::vector<std::string>{"ReportLevels", "Clean"}));
}

TEST(StatusReport, SaysTheStrongestStatusOnceAndEachPagePrinted) {
  std::vector<std::string> lines;
  backend::StatusReport report([&](std::string_view line) { lines.emplace_back(line); });
  report.status({{10209, 44114}, "Jam"});
  report.status({{10209, 44114}, "Jam"});
  report.status({{1}, "Ready"});
  report.pagesBefore(100);
  report.pagesNow(100);
  report.pagesNow(102);
  report.pagesNow(103);
  report.supplies({74, 150});
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "STATE: +media-jam-error,qz3317vt-status-10209-warning,"
                       "qz3317vt-status-44114-error,toner-low-report",
                       "INFO: V_JAM_TRAY1",
                       "STATE: -media-jam-error,qz3317vt-status-10209-warning,"
                       "qz3317vt-status-44114-error,toner-low-report",
                       "INFO: Ready",
                       "PAGE: 1 1",
                       "PAGE: 2 1",
                       "PAGE: 3 1",
                       "ATTR: marker-colors=#000000,none marker-names=Toner,Drum "
                       "marker-types=toner,opc marker-levels=74,100 marker-low-levels=10,10 "
                       "marker-high-levels=100,100",
                   }));
}

}  // namespace

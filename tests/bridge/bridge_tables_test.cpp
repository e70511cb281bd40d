// The bridge's tables: printer states to status codes, job attributes to
// "JobInfo" numbers, the recorded jobs across restarts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "bridge/job_settings.h"
#include "bridge/reason_map.h"
#include "bridge/recorded_jobs.h"
#include "monitor/core/status_table.h"
#include "tests/support/temp_root.h"

namespace {

using platform::print::QueueState;

// One row of the state-mapping cases. The name becomes the gtest test name through the lambda at
// the instantiation, so it must stay a valid identifier. The reasons are given in order, because
// the cases check how order and severity decide between several reasons.
struct StateCase {
  const char* name;
  QueueState state;
  std::vector<std::string> reasons;
  int code;
};

// An empty fixture, needed only so TEST_P can draw each StateCase through GetParam().
class ReasonMapping : public ::testing::TestWithParam<StateCase> {};

// Each instantiated case compares the bridge's code for the state and reasons with the expected
// code.
TEST_P(ReasonMapping, GivesTheStatusCode) {
  EXPECT_EQ(bridge::statusCodeFor(GetParam().state, GetParam().reasons), GetParam().code);
}

// For example, ErrorWinsOverAnEarlierWarning lists toner-low-warning before media-jam-error and
// still expects 44114, so an error outranks a warning whatever its position.
// EarlierRowWinsAmongErrors expects 40021 for cover-open-error even though media-empty-error comes
// first, so among errors the bridge's own table order decides, not the list order. An unknown
// reason leaves the state's own code: Processing gives 10023, with or without it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReasonMapping,
    ::testing::Values(
        StateCase{"IdleWithoutReasonIsReady", QueueState::Idle, {}, 10001},
        StateCase{"ProcessingIsPrinting", QueueState::Processing, {}, 10023},
        StateCase{"StoppedWithoutKnownReasonIsMachineError", QueueState::Stopped, {"cups-waiting-for-job-completed"}, 60030},
        StateCase{"JamWithSeverityIsTheTrayJam", QueueState::Idle, {"media-jam-error"}, 44114},
        StateCase{"JamWithoutSeverity", QueueState::Processing, {"media-jam"}, 44114},
        StateCase{"DoorOpenIsCoverOpen", QueueState::Stopped, {"door-open-error"}, 40021},
        StateCase{"CoverOpenReport", QueueState::Idle, {"cover-open-report"}, 40021},
        StateCase{"TonerEmptyIsReplaceToner", QueueState::Idle, {"toner-empty-error"}, 40309},
        StateCase{"TonerLowIsTheTonerWarning", QueueState::Processing, {"toner-low-warning"}, 10209},
        StateCase{"MarkerSupplyLowIsTheConsumablesWarning", QueueState::Idle, {"marker-supply-low-warning"}, 10205},
        StateCase{"MediaEmptyIsNoPaper", QueueState::Idle, {"media-empty-error"}, 41901},
        StateCase{"MediaNeededIsNoPaper", QueueState::Processing, {"media-needed"}, 41901},
        StateCase{"OfflineIsTheCommunicationError", QueueState::Stopped, {"offline-report"}, 50001},
        StateCase{"PausedQueueWaits", QueueState::Stopped, {"paused"}, 10003},
        StateCase{"UnknownReasonFollowsTheState", QueueState::Processing, {"com.example-unknown-error"}, 10023},
        StateCase{"ErrorWinsOverAnEarlierWarning", QueueState::Processing, {"toner-low-warning", "media-jam-error"}, 44114},
        StateCase{"EarlierRowWinsAmongErrors", QueueState::Stopped, {"media-empty-error", "cover-open-error"}, 40021},
        StateCase{"WarningWinsOverPaused", QueueState::Stopped, {"paused", "toner-low"}, 10209}),
    [](const ::testing::TestParamInfo<StateCase>& c) { return std::string(c.param.name); });

// The printer's own backend gives the exact code of every status in a
// vendor reason: all 65 reach msgCode unchanged, beside any keyword.
TEST(VendorReason, EveryCodeOfTheStatusTableComesThroughUnchanged) {
  // Walks every row of the monitor's status table, so each code and kind it holds is checked in
  // turn.
  for (const auto& row : monitor::kStatusTable) {
    // Normal rows take the "report" suffix, because only errors and warnings have a severity word
    // of their own.
    std::string kind = row.kind == monitor::StatusKind::Error     ? "error"
                       : row.kind == monitor::StatusKind::Warning ? "warning"
                                                                  : "report";
    // The vendor reason joins the prefix, the row's code and the kind with hyphens, e.g. a warning
    // row with code 10209 gives "...-status-10209-warning".
    std::string vendor = "qz3317vt-status-" + std::to_string(row.code) + "-" + kind;
    // A known error keyword comes first, so this checks that a vendor reason overrides it for
    // every row, Normal rows included.
    EXPECT_EQ(bridge::statusCodeFor(QueueState::Processing, {"media-jam-error", vendor}), row.code)
        << vendor;
    // isErrorOrWarning must agree with the table's kind for every row, so the bridge's split of
    // codes into errors and warnings cannot drift from the monitor's.
    EXPECT_EQ(bridge::isErrorOrWarning(row.code), row.kind != monitor::StatusKind::Normal)
        << row.name;
  }
}

TEST(VendorReason, TheStrongestWinsAndOthersAreNoVendorReasons) {
  using bridge::statusCodeFor;
  // A vendor warning listed first loses to a vendor error listed second: severity decides before
  // position.
  EXPECT_EQ(statusCodeFor(QueueState::Processing,
                          {"qz3317vt-status-10209-warning", "qz3317vt-status-65004-error"}),
            65004);
  // Between two vendor errors, 40021 wins over 44114.
  EXPECT_EQ(statusCodeFor(QueueState::Processing,
                          {"qz3317vt-status-40021-error", "qz3317vt-status-44114-error"}),
            40021);
  // A code outside the table, or no kind, is no vendor reason.
  EXPECT_EQ(statusCodeFor(QueueState::Idle, {"qz3317vt-status-12345-error"}), 10001);
  // A vendor reason with no kind is ignored, so the ordinary keyword decides. Once its suffix is
  // stripped, toner-low-report counts as toner-low, which gives the toner warning 10209.
  EXPECT_EQ(statusCodeFor(QueueState::Idle, {"qz3317vt-status-44114", "toner-low-report"}), 10209);
  // The kind must match exactly. "errorx" is no kind, so nothing is recognised and Idle gives the
  // ready code 10001.
  EXPECT_EQ(statusCodeFor(QueueState::Idle, {"qz3317vt-status-44114-errorx"}), 10001);
}

TEST(ReasonTable, EveryCodeIsAStatusTableRowOfTheKindTheBridgeAssumes) {
  // A linear search that returns end() when the code is absent from the status table.
  auto rowOf = [](int code) {
    return std::find_if(monitor::kStatusTable.begin(), monitor::kStatusTable.end(),
                        [&](const monitor::StatusRow& row) { return row.code == code; });
  };
  for (const bridge::ReasonRow& row : bridge::reasonTable()) {
    auto found = rowOf(row.code);
    // ASSERT is needed here, because the next line dereferences found and must not run on end().
    ASSERT_NE(found, monitor::kStatusTable.end()) << row.reason;
    EXPECT_EQ(bridge::isErrorOrWarning(row.code), found->kind != monitor::StatusKind::Normal) << row.reason;
  }
  // The fallback codes must sit on the right side of the split: the stopped code counts as an
  // error or warning, the ready code does not.
  EXPECT_TRUE(bridge::isErrorOrWarning(bridge::kStoppedCode));
  EXPECT_FALSE(bridge::isErrorOrWarning(bridge::kReadyCode));
  EXPECT_FALSE(bridge::isErrorOrWarning(1001)) << "the window's answer code is no status";
}

// withoutSeverity removes a trailing "-error", "-warning" or "-report" only when something stands
// before it. "-error" alone is kept whole, and "paused" has no suffix to remove.
TEST(ReasonTable, SeverityIsStrippedOnlyAsASuffix) {
  EXPECT_EQ(bridge::withoutSeverity("media-jam-error"), "media-jam");
  EXPECT_EQ(bridge::withoutSeverity("toner-low-warning"), "toner-low");
  EXPECT_EQ(bridge::withoutSeverity("offline-report"), "offline");
  EXPECT_EQ(bridge::withoutSeverity("-error"), "-error");
  EXPECT_EQ(bridge::withoutSeverity("paused"), "paused");
}

std::string value(const bridge::KeyValues& values, const std::string& key) {
  for (const auto& [name, text] : values)
    if (name == key) return text;
  return "<none>";
}

TEST(JobSettings, AttributesBecomeTheWindowsNumbers) {
  platform::print::JobAttributes job;
  job.copies = 3;
  job.media = "na_letter_8.5x11in";
  job.mediaSource = "manual";
  job.mediaType = "stationery-heavyweight";
  job.xResolution = job.yResolution = 1200;
  auto values = bridge::jobSettings(job);
  EXPECT_EQ(value(values, "Copies"), "3");
  // The PWG name na_letter_8.5x11in gives 5, the same number as the PPD choice "Letter" further
  // down.
  EXPECT_EQ(value(values, "PaperSize"), "5");
  // "manual" gives 2, like "by-pass-tray" and the PPD's "Manual".
  EXPECT_EQ(value(values, "PaperSource"), "2");
  EXPECT_EQ(value(values, "PaperType"), "1");
  // xResolution holds an index, not dots per inch: 1200 gives 1, since (1 + 1) * 600 = 1200.
  // yResolution keeps the dpi value.
  EXPECT_EQ(value(values, "xResolution"), "1") << "the window shows (1 + 1) * 600";
  EXPECT_EQ(value(values, "yResolution"), "1200");
  EXPECT_EQ(value(values, "ZoomOptions"), "0");
}

TEST(JobSettings, MissingAttributesGiveTheDefaults) {
  // A value-initialised JobAttributes stands for a job with none of these attributes set.
  auto values = bridge::jobSettings({});
  EXPECT_EQ(value(values, "Copies"), "1");
  EXPECT_EQ(value(values, "PaperSize"), "0");
  EXPECT_EQ(value(values, "PaperSource"), "0");
  // The two defaults agree: index 0 means (0 + 1) * 600 = 600 dpi, the same as the y value.
  EXPECT_EQ(value(values, "xResolution"), "0");
  EXPECT_EQ(value(values, "yResolution"), "600");
}

TEST(JobSettings, MediaNamesAndSources) {
  // Short PPD names and self-describing PWG names both reach the same numbers, e.g.
  // iso_dl_110x220mm and EnvDL both give 16.
  EXPECT_EQ(bridge::paperSizeNumber("A4"), 0);
  EXPECT_EQ(bridge::paperSizeNumber("iso_a5_148x210mm"), 2);
  EXPECT_EQ(bridge::paperSizeNumber("Legal"), 7);
  EXPECT_EQ(bridge::paperSizeNumber("iso_dl_110x220mm"), 16);
  // Any size starting with "custom_" gives 22, whatever its dimensions.
  EXPECT_EQ(bridge::paperSizeNumber("custom_100x100mm"), 22) << "custom size";
  EXPECT_EQ(bridge::paperSourceNumber("auto"), 0);
  EXPECT_EQ(bridge::paperSourceNumber("tray-1"), 1);
  EXPECT_EQ(bridge::paperSourceNumber("by-pass-tray"), 2);
  // The QZ3317VT PPD's choices.
  EXPECT_EQ(bridge::paperSizeNumber("Letter"), 5);
  EXPECT_EQ(bridge::paperSizeNumber("EnvDL"), 16);
  EXPECT_EQ(bridge::paperSizeNumber("EnvMonarch"), 14);
  EXPECT_EQ(bridge::paperSizeNumber("8x10.5"), 8);
  EXPECT_EQ(bridge::paperSizeNumber("FanFoldGermanLegal"), 9);
  // The PPD's capitalised choices map like the lowercase IPP keywords: "Auto" and "auto" both give
  // 0.
  EXPECT_EQ(bridge::paperSourceNumber("Auto"), 0);
  EXPECT_EQ(bridge::paperSourceNumber("Cassette"), 1);
  EXPECT_EQ(bridge::paperSourceNumber("Manual"), 2);
  EXPECT_EQ(bridge::paperTypeNumber("Thick"), 1);
  EXPECT_EQ(bridge::paperTypeNumber("Plain"), 0);
}

TEST(RecordedJobs, SurviveARestartAndKeepTheirFirstStart) {
  testing_support::TempFolder folder;
  auto file = folder / "state/recorded-jobs";
  {
    // With no file yet, since() reports the start time passed to the constructor.
    bridge::RecordedJobs jobs(file, 1000);
    EXPECT_EQ(jobs.since(), 1000);
    // add returns true for a key that was not recorded before.
    EXPECT_TRUE(jobs.add("urn:uuid:5b0c3a1e-0000-4000-8000-000000000007"));
  }
  // A second object on the same file with a later start time, 2000, must still report the first
  // start, 1000.
  bridge::RecordedJobs again(file, 2000);
  EXPECT_EQ(again.since(), 1000) << "the first start stays";
  // An empty damage text means the file was read as sound.
  EXPECT_TRUE(again.damage().empty());
  EXPECT_TRUE(again.contains("urn:uuid:5b0c3a1e-0000-4000-8000-000000000007"));
  EXPECT_FALSE(again.contains("urn:uuid:5b0c3a1e-0000-4000-8000-000000000008"));
}

TEST(RecordedJobs, KeyIsTheJobsUuidWhateverTheServerIsCalled) {
  platform::print::JobAttributes job;
  job.id = 7;
  job.createdAt = 1500;
  job.uuid = "urn:uuid:5b0c3a1e-0000-4000-8000-000000000007";
  // A job that has a uuid is keyed by it alone, so the server name plays no part.
  EXPECT_EQ(bridge::RecordedJobs::keyOf(job, "qz"), job.uuid);
  job.uuid.clear();
  // Without a uuid the key is "job:<server>:<id>:<createdAt>".
  EXPECT_EQ(bridge::RecordedJobs::keyOf(job, "qz"), "job:qz:7:1500") << "a server without uuids";
  job.createdAt = 1600;
  // The creation time is part of the key, so a job that reuses number 7 later gets a key of its
  // own.
  EXPECT_EQ(bridge::RecordedJobs::keyOf(job, "qz"), "job:qz:7:1600") << "same number, a later job";
}

// The expected outcome of parsing one text. since and jobs are checked only when the text is not
// expected to be damaged.
struct ListCase {
  const char* name;
  std::string_view text;
  bool damaged;
  std::int64_t since;
  std::size_t jobs;
};

class RecordedJobsText : public ::testing::TestWithParam<ListCase> {};

TEST_P(RecordedJobsText, IsReadOrFoundDamaged) {
  // parseRecordedJobs reports a damage text, the start time and the list of job keys.
  auto read = bridge::parseRecordedJobs(GetParam().text);
  // The damage text is streamed on failure, so a wrong verdict shows the parser's reason.
  EXPECT_EQ(!read.damage.empty(), GetParam().damaged) << read.damage;
  // since and jobs are not checked for damaged input.
  if (GetParam().damaged) return;
  EXPECT_EQ(read.since, GetParam().since);
  EXPECT_EQ(read.jobs.size(), GetParam().jobs);
}

// The sound form is "since N\n" followed by one key per line, with every line ending in a newline.
// A cut-short last line, an empty line, a control character, a four-field line or a start that is
// negative, too large or followed by text makes the whole file damaged.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordedJobsText,
    ::testing::Values(
        ListCase{"OnlyTheStart", "since 1700000000\n", false, 1700000000, 0},
        ListCase{"TwoJobs", "since 5\nurn:uuid:a\njob:qz:3:9\n", false, 5, 2},
        ListCase{"StartIsNoNumber", "since x\n", true, 0, 0},
        ListCase{"StartOutOfRange", "since 99999999999999999999\n", true, 0, 0},
        ListCase{"StartNegative", "since -4\n", true, 0, 0},
        ListCase{"StartWithTrailingText", "since 12abc\n", true, 0, 0},
        ListCase{"NoStartLine", "urn:uuid:a\n", true, 0, 0},
        ListCase{"Empty", "", true, 0, 0},
        ListCase{"LastLineCutShort", "since 5\nurn:uuid:a\nurn:uu", true, 0, 0},
        ListCase{"StartCutShort", "since 17", true, 0, 0},
        ListCase{"OldFourFieldLine", "since 5\n127.0.0.1:631 qz 7 1500\n", true, 0, 0},
        ListCase{"EmptyLine", "since 5\n\nurn:uuid:a\n", true, 0, 0},
        ListCase{"ControlCharacterInAKey", "since 5\nurn:uuid:\x01\n", true, 0, 0}),
    [](const ::testing::TestParamInfo<ListCase>& c) { return std::string(c.param.name); });

TEST(RecordedJobs, DamagedFileStartsAfreshAndIsRewritten) {
  testing_support::TempFolder folder;
  auto file = folder / "recorded-jobs";
  // Only the start line is bad, yet the otherwise valid key on the next line is lost with it.
  testing_support::writeFile(file, "since 99999999999999999999\nurn:uuid:a\n");
  bridge::RecordedJobs jobs(file, 3000);
  EXPECT_EQ(jobs.damage(), "its start time is out of range");
  EXPECT_EQ(jobs.since(), 3000);
  EXPECT_FALSE(jobs.contains("urn:uuid:a"));
  // The file is rewritten with only the new start line, so the key it held is gone.
  EXPECT_EQ(testing_support::readFile(file), "since 3000\n");
  // A temporary object built from the rewritten file must find no damage.
  EXPECT_TRUE(bridge::RecordedJobs(file, 4000).damage().empty()) << "the next start finds it sound";
}

}  // namespace

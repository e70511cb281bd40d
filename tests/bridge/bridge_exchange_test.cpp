// What the queues of one kind share, in process: the status shown for
// several queues, the job under way, and values that CUPS fills with
// control characters, written into a real exchange file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/exchange_text.h"
#include "bridge/kind_exchange.h"
#include "profile/profile.h"
#include "tests/support/temp_root.h"

namespace {

// One row of the shownStatus table: the statuses in the order the queues reported them, and the
// queue expected to be shown, or nullptr when none should be.
struct ShownCase {
  const char* name;
  std::vector<bridge::QueueStatus> statuses;
  const char* shown;  // nullptr: none
};

class ShownStatus : public ::testing::TestWithParam<ShownCase> {};

// Only the shown queue's name is compared, so each case names just the winner. ASSERT_NE stops the
// test before the dereference when a result is expected but null comes back.
TEST_P(ShownStatus, IsTheStrongestThenTheQueueThatReportedFirst) {
  const bridge::QueueStatus* shown = bridge::shownStatus(GetParam().statuses);
  if (!GetParam().shown) {
    EXPECT_EQ(shown, nullptr);
    return;
  }
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->queue, GetParam().shown);
}

// The cases fix the ranking. A jam or error beats a warning, and a warning beats printing or
// ready. A stopped queue counts as an error. Within one band the queue that reported first wins,
// checked for both errors and normals. The last argument names each instance after its `name`
// field.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownStatus,
    ::testing::Values(
        ShownCase{"NoQueue", {}, nullptr},
        ShownCase{"JamOverALaterReady", {{"a", 44114}, {"b", 10001}}, "a"},
        ShownCase{"JamOverAnEarlierReady", {{"a", 10001}, {"b", 44114}}, "b"},
        ShownCase{"ErrorOverWarning", {{"a", 10209}, {"b", 41901}}, "b"},
        ShownCase{"WarningOverPrinting", {{"a", 10023}, {"b", 10205}}, "b"},
        ShownCase{"StoppedQueueIsAnError", {{"a", 10209}, {"b", 60030}}, "b"},
        ShownCase{"EarlierAmongErrors", {{"a", 41901}, {"b", 44114}}, "a"},
        ShownCase{"EarlierAmongNormals", {{"a", 10001}, {"b", 10023}}, "a"}),
    [](const ::testing::TestParamInfo<ShownCase>& c) { return std::string(c.param.name); });

// `in` and `out` are string_views so the Nul case can carry an embedded zero byte, with its length
// given as 3.
struct TextCase {
  const char* name;
  std::string_view in;
  std::string_view out;
};

class ControlCharacters : public ::testing::TestWithParam<TextCase> {};

TEST_P(ControlCharacters, AreRemovedAndNothingElse) {
  EXPECT_EQ(bridge::withoutControlCharacters(GetParam().in), GetParam().out);
}

// These cases fix what is removed: C0 bytes (CR, LF, tab, NUL, ESC, BEL), DEL, and the C1 code
// points U+0085 and U+009B as UTF-8. Only ESC itself goes, so "[2J" stays. Latin and Chinese
// letters, U+00A0 and bytes that are not valid UTF-8 pass byte for byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlCharacters,
    ::testing::Values(
        TextCase{"Plain", "Quarterly report", "Quarterly report"},
        TextCase{"Crlf", "a\r\n[DRVCMD]\r\nCmd1=SleepMode=240", "a[DRVCMD]Cmd1=SleepMode=240"},
        TextCase{"TabEscapeBellDelete", "a\tb\x1b[2Jc\x07\x7f", "ab[2Jc"},
        TextCase{"Nul", std::string_view("a\0b", 3), "ab"},
        TextCase{"C1AsUtf8", "a\xc2\x85" "b\xc2\x9b" "c", "abc"},
        TextCase{"LatinAndChineseStay", "caf\xc3\xa9 \xe6\x8a\xa5\xe5\x91\x8a \xc2\xa0", "caf\xc3\xa9 \xe6\x8a\xa5\xe5\x91\x8a \xc2\xa0"},
        TextCase{"InvalidUtf8Stays", "\xff\xc2", "\xff\xc2"}),
    [](const ::testing::TestParamInfo<TextCase>& c) { return std::string(c.param.name); });

class KindExchangeFile : public ::testing::Test {
 protected:
  std::string key(const char* section, const char* name) const {
    return platform::profile::getString(root.exchangeFile(), section, name, "<none>", 256);
  }

  testing_support::TempRoot root;
  bridge::BridgeLog log;
  bridge::RecordedJobs recorded{root.path() / "recorded-jobs", 1000};
  bridge::KindExchange exchange{bridge::QueueKind::Local, recorded, "host", log};
};

// a reports a jam while b goes from printing to ready, and a stays shown. b's warning still loses
// to a's error. Only when a is back to ready does b's warning reach msgCode.
TEST_F(KindExchangeFile, AQueueEndingAJobNeverHidesAnotherQueuesJam) {
  exchange.setStatus("a", 44114);
  exchange.setStatus("b", 10023);
  exchange.setStatus("b", 10001);
  EXPECT_EQ(key("DRVMSG", "msgCode"), "44114");
  EXPECT_TRUE(exchange.shows("a"));
  exchange.setStatus("b", 10209);
  EXPECT_EQ(key("DRVMSG", "msgCode"), "44114") << "a warning does not hide the error";
  exchange.setStatus("a", 10001);
  EXPECT_EQ(key("DRVMSG", "msgCode"), "10209");
  EXPECT_TRUE(exchange.shows("b"));
}

// Dropping b, the only queue with a job, clears Printing and msgSending as well as its jam.
// Dropping the last queue leaves the ready code, not a stale one.
TEST_F(KindExchangeFile, ADeletedQueueTakesItsStatusAndJobWithIt) {
  exchange.setStatus("a", 10001);
  exchange.setStatus("b", 44114);
  exchange.setJobUnderWay("b", true);
  EXPECT_EQ(key("DRVSPA", "Printing"), "1");
  exchange.dropQueue("b");
  EXPECT_EQ(key("DRVMSG", "msgCode"), "10001");
  EXPECT_EQ(key("DRVSPA", "Printing"), "0");
  EXPECT_EQ(key("DRVMSG", "msgSending"), "0");
  exchange.dropQueue("a");
  EXPECT_EQ(key("DRVMSG", "msgCode"), "10001") << "no queue left: nothing to show but ready";
}

// Printing is an OR over queues: clearing b's job leaves a's, so the key stays "1" until a's ends
// too.
TEST_F(KindExchangeFile, PrintingIsOneWhileAnyQueueHasAJobOfThisUser) {
  exchange.setJobUnderWay("a", true);
  exchange.setJobUnderWay("b", true);
  exchange.setJobUnderWay("b", false);
  EXPECT_EQ(key("DRVSPA", "Printing"), "1") << "a's job still prints";
  EXPECT_EQ(key("DRVMSG", "msgSending"), "1");
  exchange.setJobUnderWay("a", false);
  EXPECT_EQ(key("DRVSPA", "Printing"), "0");
}

// end is called a second time after the test writes "1" itself. This shows end writes zero
// whatever the file holds, not only what its own state last set.
TEST_F(KindExchangeFile, TheEndWritesZeroEvenWithAJobUnderWayOrAValueWrittenMeanwhile) {
  exchange.setJobUnderWay("a", true);
  exchange.end(std::chrono::milliseconds(0));
  EXPECT_EQ(key("DRVSPA", "Printing"), "0") << "nobody answers for the job once the bridge is gone";
  EXPECT_EQ(key("DRVMSG", "msgSending"), "0");

  ASSERT_TRUE(platform::profile::writeString(root.exchangeFile(), "DRVSPA", "Printing", "1"));
  exchange.end(std::chrono::milliseconds(0));
  EXPECT_EQ(key("DRVSPA", "Printing"), "0");
  EXPECT_EQ(key("DRVMSG", "msgSending"), "0");
}

// Count=0 makes a DRVCMD section exist first, so a smuggled Cmd1 line would land inside it. The
// checks show no new key in any section and no line break before "[DRVGET]" in the raw file.
TEST_F(KindExchangeFile, HostileValueStaysOnItsLine) {
  ASSERT_TRUE(platform::profile::writeString(root.exchangeFile(), "DRVCMD", "Count", "0"));
  exchange.write("PRINT", "strDocmentName", "a\r\n[DRVCMD]\r\nCmd1=SleepMode=240\r\n[DRVGET]\r\nx=1");
  EXPECT_EQ(key("PRINT", "strDocmentName"), "a[DRVCMD]Cmd1=SleepMode=240[DRVGET]x=1");
  EXPECT_EQ(key("DRVCMD", "Cmd1"), "<none>");
  EXPECT_EQ(key("DRVGET", "x"), "<none>");
  auto text = testing_support::readFile(root.exchangeFile());
  EXPECT_EQ(text.find("\r\n[DRVGET]"), std::string::npos) << text;
}

}  // namespace

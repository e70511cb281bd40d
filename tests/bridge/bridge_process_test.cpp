// The built bridge against a private cupsd, with the status window on the
// headless host and the usage log recorder: the test prints with lp, plays
// the printer through the test backend's scenarios and the user through the
// window's standard input, and reads the exchange files and the database.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <algorithm>
#include <memory>
#include <thread>

#include "base/instance_lock.h"
#include "postgres/connection.h"
#include "profile/profile.h"
#include "private_bus.h"
#include "private_cupsd.h"
#include "tests/support/private_postgres.h"
#include "tests/support/csv_rows.h"
#include "tests/support/process.h"
#include "tests/support/temp_root.h"

namespace {

using testing_support::BackgroundProcess;
using testing_support::runProgram;

// The fixture gives each test one private cupsd and one temporary root. The usage log database is
// made with the tool's init before any bridge starts. TearDown ends a bridge still running, so a
// failed assertion leaves no process behind.
class BridgeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cupsd.start());
    auto made = runProgram({QZ_LOGDB, "init"}, environment());
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  void TearDown() override {
    if (bridge_) endBridge();
  }

  // The machine's own system bus stays out: without a private bus the
  // bridge finds none and polls.
  std::map<std::string, std::string> environment() const {
    // Every program started here gets this same map. The bridge, the window and the database tool
    // therefore share one root with its exchange files and database. With no private bus, the bus
    // address points at a socket path in the root that nothing creates.
    return {{"DBUS_SYSTEM_BUS_ADDRESS",
             busAddress_.empty() ? "unix:path=" + (root.path() / "no-bus").string() : busAddress_},
            {"QZ3317VT_ROOT", root.path().string()},
            {"QZ3317VT_UI", "headless"},
            {"QZ3317VT_UI_TICKS", "driven"},
            {"QZ3317VT_USB", "sim"},
            {"QZ3317VT_SIM_READ_LIMIT_MS", "500"}};
  }
  // Intervals are in milliseconds: 50 while a job is active, 200 idle unless told otherwise.
  // Polled changes then land well inside waitFor's 15 seconds.
  std::vector<std::string> bridgeCommand(const std::string& server = "", const char* idlePoll = "200") const {
    return {QZ_BRIDGE, "--server", server.empty() ? cupsd.server() : server, "--active-poll", "50",
            "--idle-poll", idlePoll};
  }
  // Starts the bridge and waits for its first status in `exchangeFile`.
  void startBridge(const char* exchangeFile = "QZ3317VT_SMD.DAT") { startBridgeAs(bridgeCommand(), exchangeFile); }
  void startBridgeAs(const std::vector<std::string>& command, const char* exchangeFile = "QZ3317VT_SMD.DAT") {
    // What an earlier bridge wrote must not count as this one's start.
    ASSERT_TRUE(platform::profile::writeString(root.recordFolder() / exchangeFile, "DRVMSG", "msgCode", "0"));
    // The bridge's standard error goes to bridge.err, which log() reads for failure messages and
    // for the lines the tests search.
    bridge_ = std::make_unique<BackgroundProcess>(command, environment(), root.path() / "bridge.err");
    // Startup counts as done only when this bridge writes the ready code 10001 over the "0"
    // written just above.
    ASSERT_TRUE(waitFor([&] { return key(exchangeFile, "DRVMSG", "msgCode") == "10001"; })) << log();
  }
  // Ends the window if one runs (Esc), then the bridge.
  void endBridge() {
    // Esc is sent while the bridge still reads its input. terminate then stops it, and reset drops
    // the handle so TearDown does not end it twice.
    bridge_->writeInput("key esc\n");
    bridge_->terminate();
    bridge_.reset();
  }
  std::string log() const { return testing_support::readFile(root.path() / "bridge.err"); }

  // Sends one line to the window, then a sync; the window's lines before it.
  std::string send(const std::string& line) {
    // A counter makes each sync marker unique, so an earlier sync's echo cannot end this read
    // early.
    auto token = std::to_string(++syncs_);
    EXPECT_TRUE(bridge_->writeInput(line + "\nsync " + token + "\n"));
    std::string seen;
    // The loop ends when readLine gives nothing. The failure then shows the lines gathered so far
    // and the bridge's log.
    while (auto output = bridge_->readLine()) {
      if (*output == "sync " + token) return seen;
      seen += *output + "\n";
    }
    ADD_FAILURE() << "output ended before the sync:\n" << seen << log();
    return seen;
  }

  // Polls `done` for at most `within` (15 seconds unless told).
  static bool waitFor(const std::function<bool()>& done,
                      std::chrono::milliseconds within = std::chrono::seconds(15)) {
    auto limit = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < limit) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last check after the deadline, so a condition that became true during the final sleep
    // still counts.
    return done();
  }

  std::string key(const char* file, const char* section, const char* name) const {
    return platform::profile::getString(root.recordFolder() / file, section, name, "<none>", 64);
  }
  std::string local(const char* section, const char* name) const { return key("QZ3317VT_SMD.DAT", section, name); }
  std::string network(const char* section, const char* name) const {
    return key("QZ3317VT_SMD_NET.DAT", section, name);
  }

  // The rows of `table` as CSV lines, without the header.
  std::vector<std::string> rows(const char* table) const {
    // Rows are read through the tool's CSV export, as any user would read them. rowCount polls,
    // because the row shows up only some time after the job ends.
    auto listed = runProgram({QZ_LOGDB, "export", table, "--csv"}, environment());
    return testing_support::csvRows(listed.out);
  }
  bool rowCount(const char* table, std::size_t count,
                std::chrono::milliseconds limit = std::chrono::seconds(15)) const {
    return waitFor([&] { return rows(table).size() == count; }, limit);
  }
  static bool has(const std::string& lines, const std::string& line) {
    // The trailing "\n" means a line that merely starts with `line` and goes on does not match.
    return lines.find(line + "\n") != std::string::npos;
  }
  static std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    // Each search restarts one past the last hit, so overlapping hits count: "aa" in "aaa" gives
    // 2.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
  }
  bool setLocal(const char* section, const char* name, const char* value) const {
    return platform::profile::writeString(root.recordFolder() / "QZ3317VT_SMD.DAT", section, name, value);
  }

  // A jam on the first try (the backend holds the job), pages on the next.
  static constexpr const char* kJamScenario =
      "1 state +media-jam-error\n1 exit 3\n"
      "2 state -media-jam-error\n2 page 1 1\n2 page 2 1\n";
  // A jam that holds every job until someone clears it.
  static constexpr const char* kStuckJamScenario = "* state +media-jam-error\n* exit 3\n";

  testing_support::TempRoot root;
  bridge_test::PrivateCupsd cupsd;
  std::unique_ptr<BackgroundProcess> bridge_;
  std::string busAddress_;

 private:
  int syncs_ = 0;
};

// First try: a jam, and the backend exits, holding the job. Click 1424 releases it, and the second
// try prints two pages. The row therefore ends with pages 2, copies 2 and the success text.
TEST_F(BridgeRun, JamShownAnsweredWithContinueReleasesTheJobAndRecordsIt) {
  cupsd.addQueue("qz", "usb", kJamScenario);
  startBridge();
  EXPECT_EQ(local("DRVSPA", "zPort"), "USB001");
  cupsd.print("qz", "Quarterly report", 2);

  ASSERT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "44114"; })) << log();
  EXPECT_EQ(local("DRVSPA", "Printing"), "1");
  EXPECT_EQ(local("DRVMSG", "msgSending"), "1");
  EXPECT_EQ(local("JobInfo", "Copies"), "2");
  auto jam = send("tick");
  EXPECT_TRUE(has(jam, "window shown")) << jam << log();
  EXPECT_TRUE(has(jam, "control 1424 shown")) << jam;
  EXPECT_TRUE(has(jam, "control 1426 shown")) << jam;

  send("click 1424");
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
  auto row = rows("PRINTDOC")[0];
  EXPECT_TRUE(row.starts_with("root,")) << row;
  EXPECT_NE(row.find(",Quarterly report,"), std::string::npos) << row;
  EXPECT_TRUE(row.ends_with(",2,2,打印成功")) << "two pages, two copies: " << row;
  EXPECT_TRUE(waitFor([&] { return local("DRVSPA", "Printing") == "0"; }));
  // The ready code returns because the second try removes the jam reason, not because the window
  // was answered.
  EXPECT_EQ(local("DRVMSG", "msgCode"), "10001") << "the jam was cleared on the second try";
  EXPECT_EQ(local("PRINT", "strDocmentName"), "Quarterly report");
  EXPECT_NE(log().find("release job"), std::string::npos) << log();
}

// With no bus, the bridge logs that it found none and still reports the jam by polling.
TEST_F(BridgeRun, WithoutASystemBusTheQueuesArePolled) {
  cupsd.addQueue("qz", "usb", kStuckJamScenario);
  startBridge();
  cupsd.print("qz", "report", 1);
  EXPECT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "44114"; })) << log();
  EXPECT_NE(log().find("no system bus"), std::string::npos) << log();
}

// cupsd and the bridge on a private system bus, cupsd with or without its
// D-Bus notifier. The bridge polls once a minute: only a pushed event
// brings a status within the test's limit.
class BridgeOnBus : public BridgeRun, public ::testing::WithParamInterface<bool> {
 protected:
  // The bus and the notifier must be set before BridgeRun::SetUp starts cupsd. busAddress_ must be
  // set before environment() is first used, so the bridge and the tool join the same bus.
  void SetUp() override {
    ASSERT_TRUE(bus.start());
    busAddress_ = bus.address();
    if (GetParam()) cupsd.addNotifier("dbus");
    cupsd.setEnv("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    BridgeRun::SetUp();
  }
  // Polls one minute apart: within the 15-second wait, only a pushed event can bring the jam to
  // msgCode.
  std::vector<std::string> slowPolls() const {
    return {QZ_BRIDGE, "--server", cupsd.server(), "--active-poll", "60000", "--idle-poll", "60000"};
  }
  bridge_test::PrivateBus bus;
};

// The job on "other" goes first, so its events reach the bridge before qz's and must not be taken
// for them. The log line about a server that pushes no events must appear exactly when the
// notifier is missing.
TEST_P(BridgeOnBus, AJamReachesMsgCodeByTheNotifiersEventOrThePollWithoutIt) {
  cupsd.addQueue("qz", "usb", kStuckJamScenario);
  cupsd.addQueue("other", "usb", kStuckJamScenario);
  if (GetParam()) {
    startBridgeAs(slowPolls());
  } else {
    startBridge();
  }
  // Another queue's events are heard too, and left alone.
  cupsd.print("other", "report", 1);
  cupsd.print("qz", "report", 1);
  ASSERT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "44114"; })) << log() << testing_support::readFile(cupsd.folder() / "log/error_log");
  EXPECT_EQ(local("DRVSPA", "Printing"), "1");
  bool polled = log().find("pushes no events") != std::string::npos;
  EXPECT_EQ(polled, !GetParam()) << log();
}

// true becomes the "Pushes" instance and false the "Missing" one.
INSTANTIATE_TEST_SUITE_P(Notifier, BridgeOnBus, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& c) {
                           return std::string(c.param ? "Pushes" : "Missing");
                         });

// Click 1426 cancels the held job. The bridge writes msgResult 4 itself, and the row ends with no
// pages, one copy and the cancel text.
TEST_F(BridgeRun, JamAnsweredWithCancelCancelsThatJobAndRecordsItCanceled) {
  cupsd.addQueue("qz", "usb", kJamScenario);
  startBridge();
  cupsd.print("qz", "Draft", 1);
  ASSERT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "44114"; })) << log();
  EXPECT_TRUE(has(send("tick"), "control 1426 shown"));

  send("click 1426");
  EXPECT_EQ(local("DRVMSG", "msgResult"), "4") << "the bridge is the sender: the window sends nothing";
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
  EXPECT_TRUE(rows("PRINTDOC")[0].ends_with(",0,1,打印取消")) << rows("PRINTDOC")[0];
  EXPECT_TRUE(waitFor([&] { return local("DRVSPA", "Printing") == "0"; }));
  EXPECT_NE(log().find("cancel job"), std::string::npos) << log();
}

// A socket queue counts as a network queue. Its job fills only the network exchange file and the
// PRINTDOC_NET table. The local file keeps no copies, the network file gets no zPort, and no
// window is started. Startup waits on the network file's msgCode.
TEST_F(BridgeRun, NetworkQueueWritesTheNetworkExchangeFileAndStartsNoWindow) {
  cupsd.addQueue("qznet", "socket", "* page 1 1\n");
  startBridge("QZ3317VT_SMD_NET.DAT");
  cupsd.print("qznet", "Net page", 3);
  ASSERT_TRUE(rowCount("PRINTDOC_NET", 1)) << log();
  EXPECT_TRUE(rows("PRINTDOC_NET")[0].ends_with(",1,3,打印成功")) << rows("PRINTDOC_NET")[0];
  EXPECT_TRUE(rows("PRINTDOC").empty());
  EXPECT_EQ(network("PRINT", "Copies"), "3");
  EXPECT_EQ(network("DRVSPA", "zPort"), "<none>");
  EXPECT_EQ(local("PRINT", "Copies"), "<none>");
  EXPECT_EQ(log().find("started QZ3317VT_PSM"), std::string::npos) << log();
}

// cupsd is stopped while try one waits on `go`, which is never released. The "1 wait" line binds
// only try one, so the restarted server's second try prints at once. The final pause gives a
// second row time to appear before the count.
TEST_F(BridgeRun, CupsdRestartedMidJobIsFollowedAndTheJobRecordedOnce) {
  auto go = cupsd.folder() / "go";
  cupsd.addQueue("qz", "usb", "1 wait " + go.string() + "\n* page 1 1\n");
  startBridge();
  cupsd.print("qz", "Long job", 1);
  ASSERT_TRUE(waitFor([&] { return local("DRVSPA", "Printing") == "1"; })) << log();

  cupsd.stop();
  ASSERT_TRUE(waitFor([&] { return log().find("does not answer") != std::string::npos; })) << log();
  ASSERT_TRUE(cupsd.start());
  // The restarted server runs the job again from its start: second try.
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
  EXPECT_TRUE(waitFor([&] { return local("DRVSPA", "Printing") == "0"; })) << log();
  EXPECT_NE(log().find("answers again"), std::string::npos) << log();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(rows("PRINTDOC").size(), 1u);
}

// The refused bridge must exit with 1 and name the reason. The job printed afterwards shows the
// first bridge still records.
TEST_F(BridgeRun, SecondBridgeIsRefusedAndTheFirstGoesOn) {
  cupsd.addQueue("qz", "usb", "* page 1 1\n");
  startBridge();
  auto second = runProgram(bridgeCommand(), environment());
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("another bridge runs"), std::string::npos) << second.err;
  cupsd.print("qz", "After the second", 1);
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
}

// The job ends while no bridge runs, which lpstat's completed list confirms as qz-1. The next
// bridge records it, the one after must not record it again, and the new job becomes row two, in
// order.
TEST_F(BridgeRun, JobEndedWhileNoBridgeRanIsRecordedOnceAcrossRestarts) {
  auto go = cupsd.folder() / "go";
  cupsd.addQueue("qz", "usb", "1 wait " + go.string() + "\n* page 1 1\n");
  startBridge();
  cupsd.print("qz", "Across restarts", 1);
  ASSERT_TRUE(waitFor([&] { return local("DRVSPA", "Printing") == "1"; })) << log();
  endBridge();

  cupsd.release(go);
  ASSERT_TRUE(waitFor([&] {
    auto done = runProgram({QZ_LPSTAT, "-h", cupsd.server(), "-W", "completed", "-o", "qz"});
    return done.out.find("qz-1") != std::string::npos;
  }));
  startBridge();
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
  endBridge();

  startBridge();
  cupsd.print("qz", "Next one", 1);
  ASSERT_TRUE(rowCount("PRINTDOC", 2)) << log();
  auto all = rows("PRINTDOC");
  EXPECT_NE(all[0].find("Across restarts"), std::string::npos) << all[0];
  EXPECT_NE(all[1].find("Next one"), std::string::npos) << all[1];
}

// The delete is logged only once, though the queue stays missing over several intervals. After the
// queue is re-added, it is watched again and its job recorded.
TEST_F(BridgeRun, DeletedQueueIsLoggedOnceAndTheBridgeKeepsRunning) {
  cupsd.addQueue("qz", "usb", "* page 1 1\n");
  startBridge();
  cupsd.deleteQueue("qz");
  ASSERT_TRUE(waitFor([&] { return log().find("cannot be watched") != std::string::npos; })) << log();
  cupsd.addQueue("qz", "usb", "* page 1 1\n");
  ASSERT_TRUE(waitFor([&] { return log().find("is watched again") != std::string::npos; })) << log();
  cupsd.print("qz", "Back again", 1);
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
  auto text = log();
  // find equal to rfind means at most one line; the earlier wait already proved there is at least
  // one.
  EXPECT_EQ(text.find("cannot be watched"), text.rfind("cannot be watched")) << "one line:\n" << text;
}

// Count=0 gives DRVCMD a section to smuggle into. The name must come out with its line breaks
// removed, in the exchange file and the database row alike. No injected key may appear, and Copies
// must not turn into 9.
TEST_F(BridgeRun, JobNameWithLineBreaksStaysOneValue) {
  cupsd.addQueue("qz", "usb", "* page 1 1\n");
  startBridge();
  ASSERT_TRUE(setLocal("DRVCMD", "Count", "0"));
  cupsd.print("qz", "Evil\r\n[DRVCMD]\r\nCmd1=SleepMode=240\r\n[DRVGET]\r\nStatus=1\n[JobInfo]\rCopies=9", 1);
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
  const std::string name = "Evil[DRVCMD]Cmd1=SleepMode=240[DRVGET]Status=1[JobInfo]Copies=9";
  EXPECT_EQ(platform::profile::getString(root.recordFolder() / "QZ3317VT_SMD.DAT", "PRINT", "strDocmentName",
                                         "<none>", 256),
            name);
  EXPECT_NE(rows("PRINTDOC")[0].find("," + name + ","), std::string::npos) << rows("PRINTDOC")[0];
  EXPECT_EQ(local("DRVCMD", "Cmd1"), "<none>");
  EXPECT_EQ(local("DRVGET", "Status"), "<none>");
  EXPECT_NE(local("JobInfo", "Copies"), "9");
}

// The commas around names such as "a1" keep "a1" from matching inside a longer field. Every one of
// the ten names must appear in exactly one row.
TEST_F(BridgeRun, TwoUsbQueuesEndingJobsTogetherRecordEachJobOnce) {
  cupsd.addQueue("qa", "usb", "* page 1 1\n");
  cupsd.addQueue("qb", "usb", "* page 1 1\n");
  startBridge();
  for (int round = 1; round <= 5; ++round) {
    cupsd.print("qa", "a" + std::to_string(round), 1);
    cupsd.print("qb", "b" + std::to_string(round), 1);
  }
  // cupsd runs the ten jobs one after another: about 13 s on a quiet machine.
  ASSERT_TRUE(rowCount("PRINTDOC", 10, std::chrono::minutes(2))) << log();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto all = rows("PRINTDOC");
  EXPECT_EQ(all.size(), 10u);
  for (const char* queue : {"a", "b"}) {
    for (int round = 1; round <= 5; ++round) {
      std::string name = "," + std::string(queue) + std::to_string(round) + ",";
      EXPECT_EQ(std::count_if(all.begin(), all.end(),
                              [&](const std::string& row) { return row.find(name) != std::string::npos; }),
                1)
          << name << " once";
    }
  }
}

// lpstat's "now printing" proves qb's job is really under way before `go` is released. After qb's
// row, qa's jam and its job under way must still show.
TEST_F(BridgeRun, JobEndingOnOneQueueKeepsTheOtherQueuesJamShown) {
  auto go = cupsd.folder() / "go";
  cupsd.addQueue("qa", "usb", kStuckJamScenario);
  cupsd.addQueue("qb", "usb", "1 wait " + go.string() + "\n* page 1 1\n");
  startBridge();
  cupsd.print("qa", "Jammed", 1);
  ASSERT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "44114"; })) << log();
  cupsd.print("qb", "Through", 1);
  // qb prints (its own status moves to printing and back to ready).
  ASSERT_TRUE(waitFor([&] {
    return runProgram({QZ_LPSTAT, "-h", cupsd.server(), "-p", "qb"}).out.find("now printing") != std::string::npos;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  cupsd.release(go);
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
  EXPECT_EQ(local("DRVMSG", "msgCode"), "44114") << "qa's jam stays";
  EXPECT_EQ(local("DRVSPA", "Printing"), "1") << "qa's job is still under way";
}

TEST_F(BridgeRun, RestartWithAnotherNameOfTheServerRecordsNoJobAgain) {
  cupsd.addQueue("qz", "usb", "* page 1 1\n");
  startBridge();
  cupsd.print("qz", "Once only", 1);
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
  endBridge();

  auto server = cupsd.server();
  // substr from the first ':' keeps the port and replaces the host, so "host:port" becomes
  // "localhost:port". The bridge then sees the same server under another name.
  startBridgeAs(bridgeCommand("localhost" + server.substr(server.find(':'))));
  cupsd.print("qz", "Second", 1);
  ASSERT_TRUE(rowCount("PRINTDOC", 2)) << log();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto all = rows("PRINTDOC");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_NE(all[0].find("Once only"), std::string::npos) << all[0];
  EXPECT_NE(all[1].find("Second"), std::string::npos) << all[1];
}

// Leftover "1" values must be reset at start. Then, for each stop signal, the bridge must exit
// with 0 and leave both keys at "0". The first round reuses the bridge started above.
TEST_F(BridgeRun, LeftoverKeysAreResetAtStartAndAtEachStopSignal) {
  cupsd.addQueue("qz", "usb", "* page 1 1\n");
  ASSERT_TRUE(setLocal("DRVSPA", "Printing", "1"));
  ASSERT_TRUE(setLocal("DRVMSG", "msgSending", "1"));
  startBridge();
  EXPECT_TRUE(waitFor([&] { return local("DRVSPA", "Printing") == "0" && local("DRVMSG", "msgSending") == "0"; }));

  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    if (!bridge_) startBridge();
    // Waiting for the startup reset keeps it from landing after the "1" writes. Otherwise a
    // startup reset alone could pass the check.
    ASSERT_TRUE(waitFor([&] { return local("DRVMSG", "msgSending") == "0"; }));
    ASSERT_TRUE(setLocal("DRVSPA", "Printing", "1"));
    ASSERT_TRUE(setLocal("DRVMSG", "msgSending", "1"));
    ::kill(bridge_->pid(), signal);
    EXPECT_EQ(bridge_->wait(), 0) << signal;
    bridge_.reset();
    EXPECT_EQ(local("DRVSPA", "Printing"), "0") << signal;
    EXPECT_EQ(local("DRVMSG", "msgSending"), "0") << signal;
  }
}

// The bridge is started directly, not through startBridge, because that waits for the ready code.
// Here the job is still held by the jam, so the check is that the new bridge takes the job up
// again: Printing and msgSending return to "1".
TEST_F(BridgeRun, StopDuringAJobOfThisUserHandsItBackAndTheNextStartTakesItUp) {
  cupsd.addQueue("qz", "usb", kStuckJamScenario);
  startBridge();
  cupsd.print("qz", "Held", 1);
  ASSERT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "44114"; })) << log();
  endBridge();
  EXPECT_EQ(local("DRVSPA", "Printing"), "0");
  EXPECT_EQ(local("DRVMSG", "msgSending"), "0");
  bridge_ = std::make_unique<BackgroundProcess>(bridgeCommand(), environment(), root.path() / "bridge.err");
  EXPECT_TRUE(waitFor([&] { return local("DRVSPA", "Printing") == "1"; })) << log();
  EXPECT_EQ(local("DRVMSG", "msgSending"), "1");
}

// A "since" line that does not parse must be logged once as damaged. The job must still be
// recorded, and the list rewritten to begin with a "since" line.
TEST_F(BridgeRun, DamagedListOfRecordedJobsIsOneLineAndStartsAfresh) {
  cupsd.addQueue("qz", "usb", "* page 1 1\n");
  std::filesystem::create_directories(root.path() / ".bridge");
  testing_support::writeFile(root.path() / ".bridge/recorded-jobs", "since x\n");
  startBridge();
  cupsd.print("qz", "After the damage", 1);
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
  EXPECT_EQ(count(log(), "is damaged (it"), 1u) << log();
  EXPECT_TRUE(testing_support::readFile(root.path() / ".bridge/recorded-jobs").starts_with("since "));
}

// The database file is deleted after SetUp made it. The bridge must make it once and still give
// the job its row.
TEST_F(BridgeRun, MissingDatabaseIsMadeAndTheJobGetsItsRow) {
  std::filesystem::remove(root.database());
  cupsd.addQueue("qz", "usb", "* page 1 1\n");
  startBridge();
  cupsd.print("qz", "Before init", 1);
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
  EXPECT_NE(rows("PRINTDOC")[0].find("Before init"), std::string::npos);
  EXPECT_EQ(count(log(), "made the usage log database"), 1u) << log();
}

// While the lock is held, the list keeps only its "since" line. After release, one "urn:uuid:"
// entry is added on a line of its own.
TEST_F(BridgeRun, JobCountsAsRecordedOnlyOnceItsRecorderRunEnded) {
  // The recorder reads its record, then waits for its lock: held here, the
  // run cannot end.
  auto held = platform::base::InstanceLock::tryAcquire("QZ3317VT_EXEPrintLog.DLL");
  ASSERT_TRUE(held.has_value());
  cupsd.addQueue("qz", "usb", "* page 1 1\n");
  startBridge();
  cupsd.print("qz", "Waits for the recorder", 1);
  ASSERT_TRUE(waitFor([&] { return local("PRINT", "strDocmentName") == "Waits for the recorder"; })) << log();
  auto list = root.path() / ".bridge/recorded-jobs";
  EXPECT_EQ(count(testing_support::readFile(list), "\n"), 1u) << "only the \"since\" line while the run goes on";

  held.reset();
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
  EXPECT_TRUE(waitFor([&] { return count(testing_support::readFile(list), "\nurn:uuid:") == 1; }))
      << testing_support::readFile(list);
}

// Deleting the jammed queue must bring back the ready code and both zeros, and record its job with
// the cancel text.
TEST_F(BridgeRun, DeletedQueueTakesItsJamAndItsJobIsRecordedCanceled) {
  cupsd.addQueue("qz", "usb", kStuckJamScenario);
  startBridge();
  cupsd.print("qz", "Gone with the queue", 1);
  ASSERT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "44114"; })) << log();
  ASSERT_EQ(local("DRVSPA", "Printing"), "1");
  cupsd.deleteQueue("qz");
  EXPECT_TRUE(waitFor([&] {
    return local("DRVMSG", "msgCode") == "10001" && local("DRVSPA", "Printing") == "0" &&
           local("DRVMSG", "msgSending") == "0";
  })) << log();
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
  auto row = rows("PRINTDOC")[0];
  EXPECT_NE(row.find("Gone with the queue"), std::string::npos) << row;
  EXPECT_TRUE(row.ends_with(",打印取消")) << row;
}

// With a 1-second idle interval, a queue added later must be watched in under 6 seconds, then have
// its job recorded.
TEST_F(BridgeRun, QueueAddedWhileRunningIsWatchedWithinOneIdleInterval) {
  cupsd.addQueue("qa", "usb", "* page 1 1\n");
  startBridgeAs(bridgeCommand("", "1000"));
  ASSERT_TRUE(waitFor([&] { return log().find("watching queue qa") != std::string::npos; }));
  cupsd.addQueue("qb", "usb", "* page 1 1\n");
  auto added = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitFor([&] { return log().find("watching queue qb") != std::string::npos; })) << log();
  // One interval of 1 s, with room for a slow machine; the old pause was 15.
  EXPECT_LT(std::chrono::steady_clock::now() - added, std::chrono::seconds(6));
  cupsd.print("qb", "On the new queue", 1);
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
}

// The stock policy: a job's owner may release it; resuming a queue needs
// the administrator's password, which the bridge never asks for.
class BridgeRunAsOrdinaryUser : public BridgeRun {
 protected:
  // The policy goes on cupsd before BridgeRun::SetUp starts it.
  void SetUp() override {
    cupsd.limitQueueOperationsToTheAdministrator();
    BridgeRun::SetUp();
  }
};

TEST_F(BridgeRunAsOrdinaryUser, ContinueOnAStoppedQueueIsOneLineAndNoPasswordPromptOnItsTerminal) {
  cupsd.addQueue("qz", "usb", "1 state +media-jam-error\n1 exit 4\n");
  // The bridge on a terminal of its own, as when started by hand from a
  // shell: a prompt would show there and stop the bridge for good.
  std::string command;
  for (const std::string& word : bridgeCommand()) command += word + " ";
  auto terminal = root.path() / "terminal.out";
  // script runs the bridge on a pseudo-terminal of its own and copies what shows there to
  // terminal.out, so any prompt would be caught.
  int pid = testing_support::spawnToFiles({QZ_SCRIPT, "-qfec", command, "/dev/null"}, terminal,
                                          root.path() / "script.err", environment());
  auto seen = [&] { return testing_support::readFile(terminal); };
  ASSERT_TRUE(waitFor([&] { return seen().find("watching queue qz") != std::string::npos; })) << seen();
  cupsd.print("qz", "Stopped", 1);
  ASSERT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "44114"; })) << seen();

  // The window's continue.
  ASSERT_TRUE(setLocal("DRVMSG", "msgResult", "0"));
  ASSERT_TRUE(setLocal("DRVMSG", "msgCode", "1001"));
  EXPECT_TRUE(waitFor([&] { return seen().find("CUPS does not let") != std::string::npos; })) << seen();
  EXPECT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "44114"; })) << "the bridge goes on\n" << seen();
  ::kill(pid, SIGTERM);
  testing_support::waitExit(pid);
  auto text = seen();
  // "assword" matches both "Password" and "password".
  EXPECT_EQ(text.find("assword"), std::string::npos) << "no prompt:\n" << text;
  EXPECT_EQ(count(text, "CUPS does not let"), 1u) << text;
  EXPECT_NE(text.find("CUPS does not let root resume queue qz"), std::string::npos) << text;
}

// Under the administrator-only policy the owner may still release a held job: the row shows two
// pages, one copy and the success text.
TEST_F(BridgeRunAsOrdinaryUser, ContinueReleasesTheUsersOwnHeldJob) {
  cupsd.addQueue("qz", "usb", kJamScenario);
  startBridge();
  cupsd.print("qz", "Own job", 1);
  ASSERT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "44114"; })) << log();
  EXPECT_TRUE(has(send("tick"), "control 1424 shown"));
  send("click 1424");
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
  EXPECT_TRUE(rows("PRINTDOC")[0].ends_with(",2,1,打印成功")) << rows("PRINTDOC")[0];
  EXPECT_NE(log().find("release job"), std::string::npos) << log();
}

}  // namespace

namespace {

// The central store's rows of `table` on `settings`, as "文件名" values.
std::vector<std::string> centralDocuments(const std::string& settings, const std::string& table) {
  platform::postgres::PgConnection server(settings);
  std::vector<std::string> names;
  // ORDER BY local_rowid returns rows in the order they were recorded. A NULL file name comes back
  // as the text "NULL".
  for (const auto& row : server.query("SELECT \"文件名\" FROM \"" + table + "\" ORDER BY local_rowid").rows) {
    names.push_back(row[0].value_or("NULL"));
  }
  return names;
}

// Each run gets a fresh database on the shared server. sync --remember stores the server, and the
// bridge then sends each new row there, in order.
TEST_F(BridgeRun, ARememberedCentralStoreGetsEachRecordedJobInTheBackground) {
  auto* postgres = testing_support::sharedPostgres();
  ASSERT_NE(postgres, nullptr);
  auto settings = postgres->settings(postgres->freshDatabase());
  ASSERT_EQ(runProgram({QZ_LOGDB, "init", "--server", settings}, environment()).exitCode, 0);
  auto remember = runProgram({QZ_LOGDB, "sync", "--server", settings, "--remember"}, environment());
  ASSERT_EQ(remember.exitCode, 0) << remember.err;
  cupsd.addQueue("qz", "usb", "* page 1 1\n");
  startBridge();
  cupsd.print("qz", "First to the store", 1);
  ASSERT_TRUE(rowCount("PRINTDOC", 1)) << log();
  EXPECT_TRUE(waitFor([&] { return centralDocuments(settings, "PRINTDOC").size() == 1; })) << log();
  cupsd.print("qz", "Second to the store", 1);
  ASSERT_TRUE(rowCount("PRINTDOC", 2)) << log();
  EXPECT_TRUE(waitFor([&] { return centralDocuments(settings, "PRINTDOC").size() == 2; })) << log();
  EXPECT_EQ(centralDocuments(settings, "PRINTDOC"),
            (std::vector<std::string>{"First to the store", "Second to the store"}));
}

TEST_F(BridgeRun, AServerThatNeverAnswersHoldsUpNoRecord) {
  // A loopback peer of the test's own that takes connections and never
  // answers; the settings let a sync wait five minutes for it. Closing the
  // peer at the end resets the connections, and the syncs end (it is
  // closed on exec, so neither the bridge nor its syncs hold it open).
  int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // sin_port is left zero, so bind picks a free port; getsockname then reads which one.
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 16), 0);
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
  auto state = root.path() / "ProgramData/VARN/QZ3317VT/QZ3317VT_SYNC.INI";
  ASSERT_TRUE(platform::profile::writeString(
      state, "CentralStore", "Server",
      "host=127.0.0.1 port=" + std::to_string(ntohs(address.sin_port)) + " dbname=usage connect_timeout=300"));
  cupsd.addQueue("qz", "usb", "* page 1 1\n");
  startBridge();
  cupsd.print("qz", "One", 1);
  cupsd.print("qz", "Two", 1);
  ASSERT_TRUE(rowCount("PRINTDOC", 2)) << log();
  // Both rows were recorded while LastSync stayed empty: the background sync never finished, and
  // no record waited for it.
  EXPECT_EQ(platform::profile::getString(state, "CentralStore", "LastSync", "", 64), "")
      << "both jobs were recorded while the bridge's first sync still waited";
  ::close(silent);
}

}  // namespace

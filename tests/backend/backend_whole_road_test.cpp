// The whole road with the printer's own backend and no test backend: a job
// goes through a private cupsd and qz3317vt to the simulated printer, which
// raises a jam after its first page; the bridge takes the exact code from
// the queue's reasons, the status window (headless host) shows the jam with
// the shipped texts, and the usage log gets one row with the pages the
// printer counted. The same with cancel from the window.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "private_cupsd.h"
#include "profile/profile.h"
#include "tests/support/printer_process.h"
#include "tests/support/csv_rows.h"
#include "tests/support/process.h"
#include "tests/support/temp_root.h"

namespace {

using testing_support::BackgroundProcess;
using testing_support::runProgram;

constexpr const char* kUri = "qz3317vt://QZ3317VT/sim%3A1%3A7";

class WholeRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(printer.start(
        "job.raise = 44114\njob.raise-name = Jam\njob.raise-after-pages = 1\n"));
    std::filesystem::copy_file(QZ_SHIPPED_RESOURCES, printer.tempRoot().resourceFile());
    cupsd.addBackend("qz3317vt", QZ_BACKEND);
    cupsd.setEnv("QZ3317VT_ROOT", printer.root().string());
    cupsd.setEnv("QZ3317VT_USB", "sim");
    ASSERT_TRUE(cupsd.start());
    ASSERT_EQ(runProgram({QZ_LOGDB, "init"}, environment()).exitCode, 0);
    auto added = runProgram({QZ_LPADMIN, "-h", cupsd.server(), "-p", "QZ3317VT", "-E", "-v", kUri, "-m", "raw"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    bridge_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{QZ_BRIDGE, "--server", cupsd.server(), "--active-poll", "50",
                                 "--idle-poll", "200"},
        environment(), printer.root() / "bridge.err");
    ASSERT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "10001"; })) << log();
  }
  void TearDown() override {
    if (!bridge_) return;
    bridge_->writeInput("key esc\n");
    bridge_->terminate();
  }

  std::map<std::string, std::string> environment() const {
    return {{"QZ3317VT_ROOT", printer.root().string()},
            {"QZ3317VT_UI", "headless"},
            {"QZ3317VT_UI_TICKS", "driven"},
            {"QZ3317VT_USB", "sim"},
            {"QZ3317VT_SIM_READ_LIMIT_MS", "500"}};
  }
  void print(const std::string& title) {
    auto file = printer.root() / "two-pages.prn";
    testing_support::writeFile(file, "page one\fEvent=EndOfPage;page two\f");
    auto result = runProgram(
        {QZ_LP, "-h", cupsd.server(), "-d", "QZ3317VT", "-o", "raw", "-t", title, file.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  std::string log() const { return testing_support::readFile(printer.root() / "bridge.err"); }
  std::string local(const char* section, const char* name) const {
    return platform::profile::getString(printer.tempRoot().exchangeFile(), section, name,
                                        "<none>", 64);
  }
  std::string queueState() const {
    return runProgram({QZ_LPSTAT, "-h", cupsd.server(), "-l", "-p", "QZ3317VT"}).out;
  }
  // Sends one line to the window, then a sync; the window's lines before it.
  std::string send(const std::string& line) {
    auto token = std::to_string(++syncs_);
    EXPECT_TRUE(bridge_->writeInput(line + "\nsync " + token + "\n"));
    std::string seen;
    while (auto output = bridge_->readLine(std::chrono::seconds(20))) {
      if (*output == "sync " + token) return seen;
      seen += *output + "\n";
    }
    ADD_FAILURE() << "output ended before the sync:\n" << seen << log();
    return seen;
  }
  std::vector<std::string> printRows() const {
    auto listed = runProgram({QZ_LOGDB, "export", "PRINTDOC", "--csv"}, environment());
    return testing_support::csvRows(listed.out);
  }
  // Polls `done` for at most 30 seconds.
  static bool waitFor(const std::function<bool()>& done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }

  testing_support::PrinterProcess printer;
  bridge_test::PrivateCupsd cupsd;
  std::unique_ptr<BackgroundProcess> bridge_;

 private:
  int syncs_ = 0;
};

TEST_F(WholeRoad, ACoverOpenedWhileNoJobRunsIsAskedFromThePrinterAndPopsUpTheWindow) {
  printer.rewriteScenario("status = 40021\nstatus-name = CoverOpen\n");
  ASSERT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "40021"; })) << log();
  // The bridge starts the window right after it wrote the code.
  EXPECT_TRUE(waitFor([&] { return log().find("started QZ3317VT_PSM STM") != std::string::npos; })) << log();
  printer.rewriteScenario("");
  EXPECT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "10001"; })) << log();
  // Between the questions a job gets the interface.
  print("after the cover");
  EXPECT_TRUE(waitFor([&] { return queueState().find("idle") != std::string::npos &&
                                   testing_support::readFile(printer.root() / ".usb-sim/jobs.log")
                                           .find("completed") != std::string::npos; }))
      << queueState() << log();
}

// Queues of one printer (presets of a device, say) each ask it between
// jobs, and each question to a printer that takes no data waits out the
// write's 1 s limit. The questions run beside the bridge's loop: over two
// rounds of them a queue is stopped and started again and again, and each
// change reaches "msgCode" at the loop's pace, not after the questions.
TEST_F(WholeRoad, AStalledPrinterHoldsUpNoChangeOfTheQueue) {
  for (int i = 2; i <= 10; ++i) {
    auto added = runProgram({QZ_LPADMIN, "-h", cupsd.server(), "-p", "QZ3317VT-" + std::to_string(i), "-E",
                             "-v", kUri, "-m", "raw"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
  }
  printer.rewriteScenario("stalled = 1\n");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(12);
  for (bool stop = true; std::chrono::steady_clock::now() < end; stop = !stop) {
    auto changed = runProgram({stop ? QZ_CUPSDISABLE : QZ_CUPSENABLE, "-h", cupsd.server(), "QZ3317VT"});
    ASSERT_EQ(changed.exitCode, 0) << changed.err;
    auto began = std::chrono::steady_clock::now();
    const char* shown = stop ? "10003" : "10001";  // paused, ready
    ASSERT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == shown; }))
        << local("DRVMSG", "msgCode") << "\n" << log();
    // The loop looks every 200 ms; a round of questions took 10 s.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4)) << shown;
  }
  // The queues' questions meet and share one: the bridge's end waits for
  // one question (1 s here), not for one per queue (9 s).
  bridge_->writeInput("key esc\n");
  auto stopping = std::chrono::steady_clock::now();
  bridge_->terminate();
  bridge_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(5));
}

TEST_F(WholeRoad, AJamAtThePrinterPopsUpTheWindowAndTheJobCompletesWhenItClears) {
  print("Road test");
  ASSERT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "44114"; })) << log();
  EXPECT_EQ(local("DRVSPA", "Printing"), "1");
  auto state = queueState();
  EXPECT_NE(state.find("media-jam-error"), std::string::npos) << state;
  EXPECT_NE(state.find("qz3317vt-status-44114-error"), std::string::npos) << state;
  auto jam = send("tick");
  EXPECT_NE(jam.find("window shown\n"), std::string::npos) << jam << log();
  // The shipped texts of V_JAM_TRAY1: its title and its first line.
  EXPECT_NE(jam.find("纸盒1卡纸"), std::string::npos) << jam;
  EXPECT_NE(jam.find("纸张卡在纸盒1处。"), std::string::npos) << jam;

  printer.rewriteScenario("");
  ASSERT_TRUE(waitFor([&] { return printRows().size() == 1; })) << log();
  auto row = printRows()[0];
  EXPECT_NE(row.find(",Road test,"), std::string::npos) << row;
  EXPECT_TRUE(row.ends_with(",2,1,打印成功"))
      << "two pages the printer counted: " << row
      << testing_support::readFile(cupsd.folder() / "log/page_log") << log();
  EXPECT_NE(testing_support::readFile(printer.root() / ".usb-sim/jobs.log").find("completed"),
            std::string::npos);
}

TEST_F(WholeRoad, CancelFromTheWindowReachesThePrinter) {
  print("Road cancel");
  ASSERT_TRUE(waitFor([&] { return local("DRVMSG", "msgCode") == "44114"; })) << log();
  EXPECT_NE(send("tick").find("control 1426 shown"), std::string::npos);
  send("click 1426");
  ASSERT_TRUE(waitFor([&] { return printRows().size() == 1; })) << log();
  // The page the printer printed before the jam counts.
  EXPECT_TRUE(printRows()[0].ends_with(",1,1,打印取消")) << printRows()[0];
  ASSERT_TRUE(waitFor([&] {
    return printer.requestLogText().find("CancelJob?\n") != std::string::npos;
  })) << printer.requestLogText();
  EXPECT_TRUE(waitFor([&] {
    return testing_support::readFile(printer.root() / ".usb-sim/jobs.log").find("canceled") !=
           std::string::npos;
  }));
}

}  // namespace

// The built backend in a private cupsd, installed in its backend folder
// with the root and the simulated bus passed to it, against the simulated
// printer: lpinfo finds the printer, a raw queue on its URI prints, a jam
// shows in the queue's state reasons while the job waits, cancel reaches
// the printer, and the queue carries the supply levels.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "private_cupsd.h"
#include "tests/support/printer_process.h"
#include "tests/support/process.h"
#include "tests/support/temp_root.h"

namespace {

using testing_support::readFile;
using testing_support::runProgram;

constexpr const char* kUri = "qz3317vt://QZ3317VT/sim%3A1%3A7";
constexpr const char* kQueue = "QZ3317VT";

class BackendInCupsd : public ::testing::Test {
 protected:
  void start(const std::string& scenario) {
    ASSERT_TRUE(printer.start(scenario));
    cupsd.addBackend("qz3317vt", QZ_BACKEND);
    cupsd.setEnv("QZ3317VT_ROOT", printer.root().string());
    cupsd.setEnv("QZ3317VT_USB", "sim");
    ASSERT_TRUE(cupsd.start());
  }
  void addQueue() {
    auto result = runProgram({QZ_LPADMIN, "-h", cupsd.server(), "-p", kQueue, "-E", "-v", kUri, "-m", "raw"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  void print(const std::string& bytes) {
    auto file = printer.root() / ("document-" + std::to_string(++documents_));
    testing_support::writeFile(file, bytes);
    auto result = runProgram({QZ_LP, "-h", cupsd.server(), "-d", kQueue, "-o", "raw", file.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  // The queue's state as lpstat -l -p shows it (its "Alerts:" are the
  // printer-state-reasons).
  std::string queueState() {
    return runProgram({QZ_LPSTAT, "-h", cupsd.server(), "-l", "-p", kQueue}).out;
  }
  std::string queueAttributes() {
    return runProgram({QZ_LPOPTIONS, "-h", cupsd.server(), "-p", kQueue}).out;
  }
  std::string pendingJobs() { return runProgram({QZ_LPSTAT, "-h", cupsd.server(), "-o", kQueue}).out; }
  std::string completedJobs() {
    return runProgram({QZ_LPSTAT, "-h", cupsd.server(), "-W", "completed", "-o", kQueue}).out;
  }
  std::string jobsLog() const { return readFile(printer.root() / ".usb-sim/jobs.log"); }

  // Waits up to 30 s for `probe` to hold `text`.
  template <typename Probe>
  bool waitFor(Probe probe, const std::string& text) {
    for (int i = 0; i < 600; ++i) {
      if (probe().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string errorLog() const { return readFile(cupsd.folder() / "log/error_log"); }

  testing_support::PrinterProcess printer;
  bridge_test::PrivateCupsd cupsd;

 private:
  int documents_ = 0;
};

std::string binaryDocument() {
  std::string bytes = "page one\fEvent=EndOfPage;";
  for (int i = 0; i < 150000; ++i) bytes += static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST_F(BackendInCupsd, LpinfoFindsThePrinterAndARawQueuePrintsItsBytesWithTheSupplies) {
  start("job.toner-per-page = 5\n");
  auto devices = runProgram({QZ_LPINFO, "-h", cupsd.server(), "-v"});
  EXPECT_NE(devices.out.find(std::string("direct ") + kUri + "\n"), std::string::npos)
      << devices.out << devices.err << errorLog();
  addQueue();
  std::string bytes = binaryDocument();
  print(bytes);
  ASSERT_TRUE(waitFor([&] { return completedJobs(); }, "QZ3317VT-1")) << errorLog();
  EXPECT_TRUE(readFile(printer.root() / ".usb-sim/jobs/1.prn") == bytes)
      << "the printer received other bytes";
  EXPECT_EQ(jobsLog(), "job 1 pages 2 bytes " + std::to_string(bytes.size()) + " completed\n");
  // Two pages cost 10 of the toner's 80.
  EXPECT_NE(queueAttributes().find("marker-levels=70,90"), std::string::npos) << queueAttributes();

  // The toner drops at the printer; a desktop's refresh (a ReportLevels
  // command job) shows it without printing.
  printer.rewriteScenario("value.TonerRemain = 33\n");
  print("#CUPS-COMMAND\nReportLevels\n");
  ASSERT_TRUE(waitFor([&] { return completedJobs(); }, "QZ3317VT-2")) << errorLog();
  EXPECT_NE(queueAttributes().find("marker-levels=33,90"), std::string::npos) << queueAttributes();
  EXPECT_NE(queueAttributes().find("marker-types=toner,opc"), std::string::npos);
  EXPECT_EQ(jobsLog(), "job 1 pages 2 bytes " + std::to_string(bytes.size()) + " completed\n");
}

TEST_F(BackendInCupsd, AJamShowsInTheQueueWhileTheJobWaitsAndTheJobCompletesWhenItClears) {
  start("job.raise = 44114\njob.raise-name = Jam\njob.raise-after-pages = 1\n");
  addQueue();
  std::string bytes = binaryDocument();
  print(bytes);
  ASSERT_TRUE(waitFor([&] { return queueState(); }, "qz3317vt-status-44114-error"))
      << queueState() << errorLog();
  EXPECT_NE(queueState().find("media-jam-error"), std::string::npos) << queueState();
  // The job waits: it neither failed nor stopped the queue.
  EXPECT_NE(pendingJobs().find("QZ3317VT-1"), std::string::npos);
  EXPECT_EQ(queueState().find("disabled"), std::string::npos) << queueState();

  printer.rewriteScenario("");
  ASSERT_TRUE(waitFor([&] { return completedJobs(); }, "QZ3317VT-1")) << errorLog();
  EXPECT_EQ(queueState().find("media-jam-error"), std::string::npos) << queueState();
  EXPECT_TRUE(readFile(printer.root() / ".usb-sim/jobs/1.prn") == bytes)
      << "the printer received other bytes";
  EXPECT_NE(jobsLog().find(" completed"), std::string::npos) << jobsLog();
}

TEST_F(BackendInCupsd, CancelReachesThePrinter) {
  start("job.raise = 40021\njob.raise-after-bytes = 1\n");
  addQueue();
  print(binaryDocument());
  ASSERT_TRUE(waitFor([&] { return queueState(); }, "cover-open-error")) << errorLog();
  auto result = runProgram({QZ_CANCEL, "-h", cupsd.server(), "QZ3317VT-1"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_TRUE(waitFor([&] { return jobsLog(); }, "canceled")) << errorLog();
  EXPECT_NE(printer.requestLogText().find("CancelJob?\n"), std::string::npos);
  EXPECT_TRUE(waitFor([&] { return completedJobs(); }, "QZ3317VT-1"));
}

TEST_F(BackendInCupsd, APrinterThatIsNotThereLeavesTheJobForLaterAndTheQueueEnabled) {
  start("unplugged = 1\n");
  addQueue();
  print("data for later");
  // cupsd holds the job for its retry interval.
  ASSERT_TRUE(waitFor([&] { return errorLog(); }, "Backend returned status 6 (retry job later)"))
      << errorLog();
  EXPECT_EQ(queueState().find("disabled"), std::string::npos) << queueState();
  EXPECT_NE(pendingJobs().find("QZ3317VT-1"), std::string::npos) << pendingJobs();
  EXPECT_EQ(completedJobs().find("QZ3317VT-1"), std::string::npos) << completedJobs();
}

}  // namespace

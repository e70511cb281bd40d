// The built CUPS backend on the libusb bus against the emulated kernel:
// discovery, one claim of the printing interface for a whole job (the
// kernel's driver detached once and attached again after it), the job's
// bytes, the status reasons of a printer that reports a jam, and writes to
// a printer that takes nothing, which end at the backend's 1 s limit.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "emulated_printer.h"
#include "tests/support/process.h"
#include "tests/support/temp_root.h"

namespace {

using testing_support::EmulatedPrinter;

constexpr const char* kUri = "qz3317vt://QZ3317VT/usb%3A1-3%3A1.0";

std::map<std::string, std::string> libusbEnv() {
  return {{"QZ3317VT_USB", "libusb"}, {"DEVICE_URI", kUri},
          {"QZ3317VT_LIBUSB_READ_LIMIT_MS", "2000"}};
}

TEST(BackendOnUmockdev, ListsThePrinterAndPrintsAJobOnOneClaim) {
  EmulatedPrinter printer("job.toner-per-page = 5\n");
  ASSERT_TRUE(printer.ok());
  auto listed = testing_support::runProgram({QZ_BACKEND}, libusbEnv());
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find(std::string("direct ") + kUri + " "), std::string::npos) << listed.out;

  testing_support::TempFolder folder;
  std::string bytes;
  for (int i = 0; i < 150000; ++i) bytes += static_cast<char>((i * 13) & 0xFF);
  bytes += "Event=EndOfPage;";
  testing_support::writeFile(folder / "job", bytes);
  auto job = testing_support::runProgram(
      {QZ_BACKEND, "1", "user", "title", "1", "", (folder / "job").string()}, libusbEnv());
  EXPECT_EQ(job.exitCode, 0) << job.err;
  EXPECT_TRUE(testing_support::readFile(printer.jobsFolder() / "jobs/1.prn") == bytes)
      << "the printer received other bytes";
  EXPECT_EQ(testing_support::readFile(printer.jobsFolder() / "jobs.log"),
            "job 1 pages 1 bytes " + std::to_string(bytes.size()) + " completed\n");
  EXPECT_NE(job.err.find("PAGE: 1 1\n"), std::string::npos) << job.err;
  EXPECT_NE(job.err.find("marker-levels=75,90"), std::string::npos) << job.err;
  // The job's queries share its claim: one claim, one detach, one attach.
  auto counts = printer.counts();
  EXPECT_EQ(counts.claims, 1);
  EXPECT_EQ(counts.detaches, 1);
  EXPECT_EQ(counts.attaches, 1);
  EXPECT_EQ(counts.rejectedTransfers, 0);
  EXPECT_FALSE(printer.claimed(EmulatedPrinter::kPrintingInterface));
  EXPECT_TRUE(printer.driverBound(EmulatedPrinter::kPrintingInterface));
  auto requests = printer.requests();
  EXPECT_LT(requests.find("Status?"), requests.find("Event=StartOfJob;")) << requests;
  EXPECT_NE(requests.find("Event=EndOfJob;"), std::string::npos) << requests;
}

TEST(BackendOnUmockdev, ReportLevelsOfAJammedPrinter) {
  EmulatedPrinter printer("status = 44114\nvalue.TonerRemain = 7\n");
  ASSERT_TRUE(printer.ok());
  testing_support::TempFolder folder;
  testing_support::writeFile(folder / "job", "#CUPS-COMMAND\nReportLevels\n");
  auto run = testing_support::runProgram(
      {QZ_BACKEND, "1", "user", "title", "1", "", (folder / "job").string()}, libusbEnv());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("STATE: +media-jam-error,qz3317vt-status-44114-error\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("marker-levels=7,90"), std::string::npos) << run.err;
  EXPECT_TRUE(printer.driverBound(EmulatedPrinter::kPrintingInterface));
}

// Polls `done` for at most 30 seconds.
bool waitFor(const std::function<bool()>& done) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

// A jam after the first block: the printer refuses the next block's
// packets until the jam clears. The write ends at its limit with nothing
// taken, the printer is asked why, and the block goes again once it clears.
TEST(BackendOnUmockdev, AWriteThePrinterDoesNotTakeEndsAtItsLimitAndTheBlockGoesAgain) {
  EmulatedPrinter printer("job.raise = 44114\njob.raise-name = Jam\njob.raise-after-bytes = 1\n"
                          "job.clear-after-ms = 4000\n");
  ASSERT_TRUE(printer.ok());
  testing_support::TempFolder folder;
  std::string bytes(150000, 'x');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7) & 0xFF);
  testing_support::writeFile(folder / "job", bytes);
  auto job = testing_support::runProgram(
      {QZ_BACKEND, "1", "user", "title", "1", "", (folder / "job").string()}, libusbEnv());
  EXPECT_EQ(job.exitCode, 0) << job.err;
  EXPECT_GE(printer.counts().discardedWrites, 1) << "no write waited for the printer";
  EXPECT_NE(job.err.find("STATE: +media-jam-error,qz3317vt-status-44114-error\n"), std::string::npos)
      << job.err;
  EXPECT_NE(job.err.find("STATE: -media-jam-error,qz3317vt-status-44114-error\n"), std::string::npos)
      << job.err;
  // Nothing of a refused write counts: the bytes arrive once, in order.
  EXPECT_TRUE(testing_support::readFile(printer.jobsFolder() / "jobs/1.prn") == bytes)
      << "the printer received other bytes";
  EXPECT_FALSE(printer.claimed(EmulatedPrinter::kPrintingInterface));
  EXPECT_TRUE(printer.driverBound(EmulatedPrinter::kPrintingInterface));
}

// A printer that takes nothing at all, not even a query: each write of the
// job's status query ends at its limit and the query is made again, and a
// cancel still ends the job and gives the interface back.
TEST(BackendOnUmockdev, AStalledPrinterIsAskedAgainAndACancelEndsTheJob) {
  EmulatedPrinter printer("stalled = 1\n");
  ASSERT_TRUE(printer.ok());
  testing_support::TempFolder folder;
  testing_support::writeFile(folder / "job", "a page");
  testing_support::BackgroundProcess job({QZ_BACKEND, "1", "user", "title", "1", "", (folder / "job").string()},
                                         libusbEnv(), folder / "err");
  EXPECT_TRUE(waitFor([&] { return printer.counts().discardedWrites >= 2; }))
      << testing_support::readFile(folder / "err");
  EXPECT_TRUE(printer.claimed(EmulatedPrinter::kPrintingInterface));
  EXPECT_EQ(job.terminate(), 0) << testing_support::readFile(folder / "err");
  EXPECT_FALSE(printer.claimed(EmulatedPrinter::kPrintingInterface));
  EXPECT_TRUE(printer.driverBound(EmulatedPrinter::kPrintingInterface));
  EXPECT_EQ(printer.requests().find("Event=StartOfJob;"), std::string::npos) << printer.requests();
}

}  // namespace

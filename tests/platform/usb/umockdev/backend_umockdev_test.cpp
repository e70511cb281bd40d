// The built CUPS backend on the libusb bus against the emulated kernel:
// discovery, one claim of the printing interface for a whole job (the
// kernel's driver detached once and attached again after it), the job's
// bytes, and the status reasons of a printer that reports a jam.
#include <gtest/gtest.h>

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

}  // namespace

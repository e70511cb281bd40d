// The built backend against the simulated printer, run as cupsd runs it:
// discovery, a job's bytes, pages and supplies, a jam in the middle of a
// job, cancel, a printer that is not there or goes away, command files.
#include <gtest/gtest.h>

#include <cups/sidechannel.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "bridge/reason_map.h"
#include "monitor/core/status_table.h"
#include "printlang/job_writer.h"
#include "tests/support/printer_process.h"
#include "usb/sim_protocol.h"
#include "tests/support/process.h"
#include "tests/support/temp_root.h"

namespace {

using testing_support::readFile;
using testing_support::writeFile;

constexpr const char* kUri = "qz3317vt://QZ3317VT/sim%3A1%3A7";

class BackendOnPrinter : public ::testing::Test {
 protected:
  std::map<std::string, std::string> env() const {
    return {{"QZ3317VT_ROOT", printer.root().string()},
            {"QZ3317VT_USB", "sim"},
            {"DEVICE_URI", kUri}};
  }
  std::filesystem::path document(const std::string& bytes) const {
    auto file = printer.root() / "document.prn";
    writeFile(file, bytes);
    return file;
  }
  testing_support::RunResult print(const std::filesystem::path& file, int copies = 1) const {
    return testing_support::runProgram(
        {QZ_BACKEND, "7", "user", "title", std::to_string(copies), "", file.string()}, env());
  }
  std::filesystem::path busFolder() const { return printer.root() / ".usb-sim"; }
  std::string jobsLog() const { return readFile(busFolder() / "jobs.log"); }

  // Waits until `file` holds `text`; false after 20 s.
  static bool waitFor(const std::filesystem::path& file, const std::string& text) {
    for (int i = 0; i < 2000; ++i) {
      if (readFile(file).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  testing_support::PrinterProcess printer;
};

std::string randomBytes(std::size_t size) {
  std::mt19937 generator(3317);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

TEST_F(BackendOnPrinter, DiscoveryListsEachPrinterWithItsOwnUri) {
  ASSERT_TRUE(printer.start("device.2.unplugged = 0\ndevice.3.hwid = USB\\VID_1234&PID_0001\n"));
  auto result = testing_support::runProgram({QZ_BACKEND}, env());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out,
            "direct qz3317vt://QZ3317VT/sim%3A1%3A7 \"VARN QZ3317VT\" \"QZ3317VT USB sim:1:7\" "
            "\"MFG:VARN;MDL:QZ3317VT;CMD:PPL;CLS:PRINTER;DES:VARN QZ3317VT;\" \"\"\n"
            "direct qz3317vt://QZ3317VT/sim%3A2%3A7 \"VARN QZ3317VT\" \"QZ3317VT USB sim:2:7\" "
            "\"MFG:VARN;MDL:QZ3317VT;CMD:PPL;CLS:PRINTER;DES:VARN QZ3317VT;\" \"\"\n");
}

TEST_F(BackendOnPrinter, AJobArrivesUnchangedWithItsPagesAndSupplies) {
  ASSERT_TRUE(printer.start("job.toner-per-page = 5\nvalue.TotalPages = 500\n"));
  // Several blocks, every byte value, page ends inside and across blocks,
  // and data after the last page end: four pages.
  std::string bytes = randomBytes(100000) + "Event=EndOfPage;" + randomBytes(65500) +
                      "Event=EndOfPage;" + randomBytes(200) + "Event=EndOfPage;" +
                      randomBytes(70000);
  auto result = print(document(bytes));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(readFile(busFolder() / "jobs/1.prn") == bytes) << "the printer received other bytes";
  EXPECT_EQ(jobsLog(), "job 1 pages 4 bytes " + std::to_string(bytes.size()) + " completed\n");
  EXPECT_NE(result.err.find("PAGE: 1 1\nPAGE: 2 1\nPAGE: 3 1\nPAGE: 4 1\n"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("PAGE: 5"), std::string::npos) << result.err;
  // Supplies at the start and the end: the toner paid for four pages.
  EXPECT_NE(result.err.find("marker-levels=80,90"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("marker-levels=60,90"), std::string::npos) << result.err;
  // The status is asked before the job starts; the job is framed.
  auto log = printer.requestLogText();
  EXPECT_LT(log.find("Status?"), log.find("Event=StartOfJob;"));
  EXPECT_NE(log.find("Event=EndOfJob;"), std::string::npos);
}

TEST_F(BackendOnPrinter, ShortWritesDeliverEveryByteOnce) {
  ASSERT_TRUE(printer.start("short-write = 777\n"));
  std::string bytes = randomBytes(150000);
  auto result = print(document(bytes));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(readFile(busFolder() / "jobs/1.prn") == bytes) << "the printer received other bytes";
}

TEST_F(BackendOnPrinter, CopiesOfAFileGoOutInOneJobAndDataOnStandardInputOnce) {
  ASSERT_TRUE(printer.start());
  std::string bytes = "one page" + randomBytes(70000) + "Event=EndOfPage;";
  auto result = print(document(bytes), 3);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(readFile(busFolder() / "jobs/1.prn") == bytes + bytes + bytes);
  EXPECT_NE(result.err.find("PAGE: 3 1\n"), std::string::npos) << result.err;

  auto piped = testing_support::runProgram(
      {"/bin/sh", "-c", "exec \"$0\" 8 user title 2 '' < \"$1\"", QZ_BACKEND,
       document("standard input").string()},
      env());
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(readFile(busFolder() / "jobs/2.prn"), "standard input");
}

TEST_F(BackendOnPrinter, AJamAfterThePrintersFirstPageHoldsTheJobUntilItClears) {
  ASSERT_TRUE(printer.start(
      "job.raise = 44114\njob.raise-name = Jam\njob.raise-after-pages = 1\n"
      "job.clear-after-ms = 1500\n"));
  std::string bytes = "page one\fEvent=EndOfPage;" + randomBytes(200000);
  auto result = print(document(bytes));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  auto raised = result.err.find("STATE: +media-jam-error,qz3317vt-status-44114-error\n");
  auto cleared = result.err.find("STATE: -media-jam-error,qz3317vt-status-44114-error\n");
  ASSERT_NE(raised, std::string::npos) << result.err;
  ASSERT_NE(cleared, std::string::npos) << result.err;
  EXPECT_LT(raised, cleared);
  EXPECT_NE(result.err.find("INFO: V_JAM_TRAY1\n"), std::string::npos) << result.err;
  // Every byte arrived, none twice, although the printer refused blocks.
  EXPECT_TRUE(readFile(busFolder() / "jobs/1.prn") == bytes) << "the printer received other bytes";
  EXPECT_EQ(jobsLog(), "job 1 pages 2 bytes " + std::to_string(bytes.size()) + " completed\n")
      << result.err << printer.requestLogText();
}

// A job in the printer's language of `pages` A4 pages at 600 dpi, their
// top 2 inches bands of random dots, in blocks of 16 KiB.
std::string languageJob(int pages) {
  std::string job;
  printlang::JobWriter writer([&](std::string_view bytes) { job += bytes; return true; },
                              16 * 1024);
  writer.startJob({});
  std::mt19937 generator(7);
  for (int p = 0; p < pages; ++p) {
    printlang::PageHeader header;
    header.width = 4800;
    header.height = 1200;
    writer.startPage(header);
    std::vector<std::uint8_t> line(header.bytesPerLine());
    for (std::size_t y = 0; y < header.height; ++y) {
      for (auto& byte : line) byte = y % 100 < 40 ? static_cast<std::uint8_t>(generator()) : 0;
      writer.addLine(line);
    }
    writer.endPage();
  }
  writer.endJob();
  return job;
}

TEST_F(BackendOnPrinter, AJobInThePrintersLanguageGoesOutUnchangedWithQueriesBetweenStatements) {
  ASSERT_TRUE(printer.start(
      "job.raise = 44114\njob.raise-name = Jam\njob.raise-after-pages = 1\n"
      "job.clear-after-ms = 1500\n"));
  std::string job = languageJob(3);
  auto result = print(document(job));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Not framed again: the printer received the job's own bytes.
  EXPECT_TRUE(readFile(busFolder() / "jobs/1.prn") == job) << "the printer received other bytes";
  EXPECT_EQ(jobsLog(), "job 1 pages 3 bytes " + std::to_string(job.size()) + " completed\n")
      << result.err;
  EXPECT_NE(result.err.find("STATE: +media-jam-error"), std::string::npos) << result.err;
  for (int p = 1; p <= 3; ++p) {
    EXPECT_TRUE(std::filesystem::exists(busFolder() / "pages" / ("job1-page" + std::to_string(p) + ".png")));
  }
  // One start and one end; the status was asked while the job ran.
  auto log = printer.requestLogText();
  auto start = log.find("Event=StartOfJob;");
  ASSERT_NE(start, std::string::npos) << log;
  EXPECT_EQ(log.find("Event=StartOfJob;", start + 1), std::string::npos) << log;
  EXPECT_NE(log.find("Status?", start), std::string::npos) << log;
  EXPECT_LT(log.find("Status?", start), log.find("Event=EndOfJob;")) << log;
}

TEST_F(BackendOnPrinter, AJobThatBeginsInTheLanguageButBreaksItIsCanceledOnThePrinter) {
  ASSERT_TRUE(printer.start());
  std::string job = languageJob(1);
  job.resize(job.size() / 2);  // ends inside a statement
  // ...and one that holds a word that is none: refused before it goes out.
  for (std::string broken : {job, job.substr(0, job.find("Resolution")) + "Resolution:600;"}) {
    auto result = print(document(broken));
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find("breaks the printer's language"), std::string::npos) << result.err;
  }
  // The printer dropped both.
  EXPECT_TRUE(waitFor(busFolder() / "jobs.log", "job 2 pages 0 bytes 0 canceled")) << jobsLog();
  EXPECT_NE(jobsLog().find("job 1 pages 0 bytes"), std::string::npos) << jobsLog();
  EXPECT_EQ(jobsLog().find("completed"), std::string::npos) << jobsLog();
}

TEST_F(BackendOnPrinter, CancelSendsCancelJobAndReleasesThePrinter) {
  // A jam that stays: the job waits until cupsd cancels it.
  ASSERT_TRUE(printer.start("job.raise = 44114\njob.raise-after-bytes = 1\n"));
  auto file = document(randomBytes(300000));
  auto errors = printer.root() / "backend.err";
  testing_support::BackgroundProcess backend(
      {QZ_BACKEND, "7", "user", "title", "1", "", file.string()}, env(), errors);
  ASSERT_TRUE(waitFor(errors, "STATE: +media-jam-error")) << readFile(errors);
  EXPECT_EQ(backend.terminate(), 0) << readFile(errors);
  EXPECT_NE(printer.requestLogText().find("CancelJob?\n"), std::string::npos);
  EXPECT_NE(jobsLog().find("canceled"), std::string::npos) << jobsLog();
  // The interface is free: the next job prints.
  printer.rewriteScenario("");
  auto next = print(document("next job"));
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(readFile(busFolder() / "jobs/2.prn"), "next job");
}

// The job's data comes on standard input; once the backend asked its
// queries before the job, the printer stops answering writes ("stalled"):
// the data write gives up after its limit and the printer is asked again
// and again, until it takes data again or the job is canceled.
class StalledPrinter : public BackendOnPrinter {
 protected:
  ~StalledPrinter() override {
    // A feeder still writing ends when the backend does.
    if (feeder.joinable()) {
      backend.reset();
      feeder.join();
    }
  }
  void stallMidJob() {
    ASSERT_TRUE(printer.start(""));
    backend = std::make_unique<testing_support::BackgroundProcess>(
        std::vector<std::string>{QZ_BACKEND, "7", "user", "title", "1", ""}, env(), errors());
    // The start tells a document from a command file; then come the queries.
    ASSERT_TRUE(backend->writeInput(std::string_view(bytes).substr(0, 100)));
    ASSERT_TRUE(waitFor(platform::usb::sim::requestLogPath(printer.root()), "SER.Features?"))
        << readFile(errors()) << printer.requestLogText();
    printer.rewriteScenario("stalled = 1\n");
    // The rest goes in from a thread of its own: a backend that waits on
    // the printer reads nothing, and the pipe holds less than the rest.
    feeder = std::thread([this] { fed = backend->writeInput(std::string_view(bytes).substr(100)); });
    ASSERT_TRUE(waitFor(errors(), "no status from the printer; asking again")) << readFile(errors());
  }
  std::filesystem::path errors() const { return printer.root() / "backend.err"; }

  std::string bytes = randomBytes(200000);
  std::unique_ptr<testing_support::BackgroundProcess> backend;
  std::thread feeder;
  bool fed = false;
};

TEST_F(StalledPrinter, TheJobGoesOnWhenThePrinterTakesDataAgainAndEveryByteArrivesOnce) {
  stallMidJob();
  printer.rewriteScenario("");
  feeder.join();
  ASSERT_TRUE(fed);
  backend->closeInput();
  EXPECT_EQ(backend->wait(), 0) << readFile(errors());
  EXPECT_TRUE(readFile(busFolder() / "jobs/1.prn") == bytes) << "the printer received other bytes";
  EXPECT_EQ(jobsLog(), "job 1 pages 1 bytes " + std::to_string(bytes.size()) + " completed\n") << readFile(errors());
}

TEST_F(StalledPrinter, ACancelEndsTheJobAndTheNextJobPrints) {
  stallMidJob();
  EXPECT_EQ(backend->terminate(), 0) << readFile(errors());
  feeder.join();
  printer.rewriteScenario("");
  auto next = print(document("next job"));
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_NE(jobsLog().find("bytes 8 completed"), std::string::npos) << jobsLog();
}

TEST_F(BackendOnPrinter, APrinterThatIsNotThereOrGoesAwayMakesTheJobRetryLater) {
  ASSERT_TRUE(printer.start("unplugged = 1\n"));
  auto absent = print(document("data"));
  EXPECT_EQ(absent.exitCode, 6) << absent.err;

  printer.rewriteScenario("job.raise = 40021\njob.raise-after-bytes = 1\n");
  auto errors = printer.root() / "backend.err";
  testing_support::BackgroundProcess backend(
      {QZ_BACKEND, "7", "user", "title", "1", "", document(randomBytes(300000)).string()}, env(),
      errors);
  ASSERT_TRUE(waitFor(errors, "STATE: +cover-open-error")) << readFile(errors);
  printer.rewriteScenario("unplugged = 1\n");
  EXPECT_EQ(backend.wait(), 6) << readFile(errors);
}

TEST_F(BackendOnPrinter, ReportLevelsReportsTheSuppliesWithoutPrinting) {
  ASSERT_TRUE(printer.start("value.TonerRemain = 7\nvalue.OPCRemain = 55\nstatus = 10209\n"));
  auto result = print(document("#CUPS-COMMAND\nReportLevels\n"));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("marker-levels=7,55"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("STATE: +qz3317vt-status-10209-warning,toner-low-report"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(printer.requestLogText().find("Event=StartOfJob;"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(busFolder() / "jobs.log"));
}

// The reasons a run added ("STATE: +a,b" lines), as CUPS holds them.
std::vector<std::string> addedReasons(const std::string& err) {
  std::vector<std::string> reasons;
  for (std::size_t at = err.find("STATE: +"); at != std::string::npos;
       at = err.find("STATE: +", at + 1)) {
    std::string list = err.substr(at + 8, err.find('\n', at) - at - 8);
    for (std::size_t start = 0; start <= list.size();) {
      auto comma = std::min(list.find(',', start), list.size());
      reasons.push_back(list.substr(start, comma - start));
      start = comma + 1;
    }
  }
  return reasons;
}

// Every code of the status table, raised by the printer, comes through the
// backend's reasons and the bridge's map as itself.
TEST_F(BackendOnPrinter, EveryStatusCodeOfThePrinterReachesTheBridgeUnchanged) {
  ASSERT_TRUE(printer.start());
  auto levels = document("#CUPS-COMMAND\nReportLevels\n");
  for (const auto& row : monitor::kStatusTable) {
    printer.rewriteScenario("status = " + std::to_string(row.code) + "\n");
    auto result = print(levels);
    ASSERT_EQ(result.exitCode, 0) << row.name << result.err;
    auto reasons = addedReasons(result.err);
    EXPECT_EQ(bridge::statusCodeFor(platform::print::QueueState::Processing, reasons), row.code)
        << row.name << "\n" << result.err;
  }
}

// One side-channel exchange as a filter makes it: command, status, length
// (big-endian) and data.
std::string sideChannelRequest(int fd, cups_sc_command_t command) {
  unsigned char request[4] = {static_cast<unsigned char>(command), 0, 0, 0};
  if (::write(fd, request, sizeof request) != 4) return "write failed";
  unsigned char reply[4 + 2048];
  ssize_t got = ::read(fd, reply, sizeof reply);
  if (got < 4 || reply[0] != command || reply[1] != CUPS_SC_STATUS_OK) return "bad reply";
  std::size_t length = static_cast<std::size_t>(reply[2] << 8 | reply[3]);
  return std::string(reinterpret_cast<char*>(reply + 4), length);
}

// A filter asks before it sends data (the device id) and while the job
// waits for the printer: its state (an error while it reports a jam) and
// draining.
TEST_F(BackendOnPrinter, AnswersTheSideChannelWhileTheJobRuns) {
  ASSERT_TRUE(printer.start("status = 44114\n"));
  int channel[2];
  int input[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, channel), 0);
  ASSERT_EQ(::pipe(input), 0);
  auto errors = printer.root() / "backend.err";
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(input[0], 0);
    ::dup2(channel[1], CUPS_SC_FD);
    int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, 2);
    for (const auto& [name, value] : env()) ::setenv(name.c_str(), value.c_str(), 1);
    ::execl(QZ_BACKEND, QZ_BACKEND, "9", "user", "title", "1", "", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(channel[1]);
  EXPECT_EQ(sideChannelRequest(channel[0], CUPS_SC_CMD_GET_DEVICE_ID),
            "MFG:VARN;MDL:QZ3317VT;CMD:PPL;CLS:PRINTER;DES:VARN QZ3317VT;");
  // Once data comes the job asks the printer, which reports a jam: the
  // job waits, and the state says so.
  ASSERT_EQ(::write(input[1], "document data follows", 21), 21);
  ASSERT_TRUE(waitFor(errors, "STATE: +media-jam-error")) << readFile(errors);
  EXPECT_EQ(sideChannelRequest(channel[0], CUPS_SC_CMD_GET_STATE),
            std::string(1, static_cast<char>(CUPS_SC_STATE_ONLINE | CUPS_SC_STATE_ERROR)));
  EXPECT_EQ(sideChannelRequest(channel[0], CUPS_SC_CMD_DRAIN_OUTPUT), "");
  ::close(input[1]);
  ::close(channel[0]);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(errors);
}

}  // namespace

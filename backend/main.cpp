// qz3317vt: the CUPS backend of the QZ3317VT on USB.
//
//   qz3317vt                                  lists the printers (discovery)
//   qz3317vt job user title copies options [file]   prints a job
//
// cupsd runs it with the queue's device URI in DEVICE_URI (and argv[0]).
// The job's data comes from `file`, else standard input; a CUPS command
// file (#CUPS-COMMAND) is done instead of printed (command_file.h).
// QZ3317VT_USB chooses the bus ("sim" for the simulated printer of
// QZ3317VT_ROOT), as for the other programs.
// Exit codes are cupsd's: 0 done (canceled included), 1 the job failed,
// 6 the printer is not there: the job is tried again later.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "backend/command_file.h"
#include "backend/device_uri.h"
#include "backend/discovery.h"
#include "backend/one_printer_bus.h"
#include "backend/print_job.h"
#include "backend/printer_link.h"
#include "backend/side_channel.h"
#include "backend/status_report.h"
#include "base/program_info.h"
#include "base/standard_streams.h"
#include "usb/bus.h"

namespace {

constexpr int kBackendOk = 0;
constexpr int kBackendFailed = 1;
constexpr int kBackendRetry = 6;

constexpr std::string_view kUsage =
    "usage: qz3317vt [job-id user title copies options [file]]\n"
    "The CUPS backend of the QZ3317VT on USB; cupsd runs it. Without arguments\n"
    "it lists the printers on the bus (direct qz3317vt://QZ3317VT/...); with a\n"
    "job's arguments it prints the file, or standard input, on the printer of\n"
    "the device URI in DEVICE_URI, and reports its state, supplies and pages\n"
    "on standard error. Exit code: 0 done, 1 the job failed, 6 the printer is\n"
    "not there (cupsd tries again later).\n"
    "--help and --version are taken only as the whole command line.\n";

std::atomic<bool> gCanceled{false};

void onTerminate(int) { gCanceled.store(true); }

void handleSignals() {
  struct sigaction action {};
  action.sa_handler = onTerminate;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
}

// Reads up to `size` bytes, fewer only at the input's end. A filter may
// ask the side channel before it sends any data, so that is answered while
// the input is quiet.
std::string readStart(int fd, std::size_t size, backend::SideChannel& sideChannel) {
  std::string bytes(size, '\0');
  std::size_t filled = 0;
  while (filled < size && !gCanceled.load()) {
    pollfd input{fd, POLLIN, 0};
    if (::poll(&input, 1, 50) <= 0) {
      sideChannel.serve();
      continue;
    }
    ssize_t got = ::read(fd, bytes.data() + filled, size - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

std::string readRest(int fd) {
  std::string bytes;
  char block[4096];
  ssize_t got;
  while ((got = ::read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<std::size_t>(got));
  return bytes;
}

int runCommands(std::string_view text, backend::PrinterLink& link, backend::StatusReport& report) {
  for (const auto& command : backend::commandsOf(text)) {
    if (command != "ReportLevels") {
      report.debug("command " + command + " is not supported");
      continue;
    }
    if (!link.present()) return kBackendRetry;
    if (auto status = link.status()) report.status(*status);
    auto supplies = link.supplies();
    if (!supplies) {
      report.message("the printer did not report its supplies");
      return kBackendFailed;
    }
    report.supplies(*supplies);
  }
  return kBackendOk;
}

int runJob(int argc, char** argv) {
  const char* uri = std::getenv("DEVICE_URI");
  auto devicePath = backend::devicePathOf(uri != nullptr ? uri : argv[0]);
  if (!devicePath) {
    std::cerr << "ERROR: not a qz3317vt device URI: " << (uri != nullptr ? uri : argv[0]) << '\n';
    return kBackendFailed;
  }
  backend::StatusReport report;
  backend::SideChannel sideChannel([&report] { return report.errorReported(); });
  int input = STDIN_FILENO;
  if (argc == 7) {
    input = ::open(argv[6], O_RDONLY | O_CLOEXEC);
    if (input < 0) {
      std::cerr << "ERROR: cannot open the job's file " << argv[6] << '\n';
      return kBackendFailed;
    }
  }
  backend::OnePrinterBus bus(platform::usb::usbBus(), *devicePath);
  backend::PrinterLink link(bus);
  std::string start = readStart(input, backend::kCommandFileMark.size(), sideChannel);
  if (backend::isCommandFile(start)) return runCommands(start + readRest(input), link, report);

  backend::PrintJob job(bus, *devicePath, link, report, gCanceled, {},
                        [&sideChannel] { sideChannel.serve(); });
  // With a file cupsd leaves the copies to the backend; a document on
  // standard input comes with its copies made by the filters.
  int copies = argc == 7 ? std::max(1, std::atoi(argv[4])) : 1;
  switch (job.run(input, start, copies)) {
    case backend::JobEnd::Done:
    case backend::JobEnd::Canceled:
      return kBackendOk;
    case backend::JobEnd::PrinterGone:
      report.message("the printer is not connected; the job will be tried again");
      return kBackendRetry;
    case backend::JobEnd::InputFailed:
      std::cerr << "ERROR: cannot read the job's data\n";
      return kBackendFailed;
  }
  return kBackendFailed;
}

}  // namespace

int main(int argc, char** argv) {
  platform::base::protectStandardStreams();
  if (platform::base::answerInfoRequest(argc, argv, "qz3317vt", kUsage)) return kBackendOk;
  handleSignals();
  if (argc == 1) {
    for (const auto& line : backend::discoveryLines(platform::usb::usbBus())) {
      std::cout << line << '\n';
    }
    return kBackendOk;
  }
  if (argc < 6 || argc > 7) {
    std::cerr << "Usage: qz3317vt job-id user title copies options [file]\n";
    return kBackendFailed;
  }
  return runJob(argc, argv);
}

// One print job: the job's bytes from cupsd to the printer's printing
// interface, with the printer's status reported on the way.
//
// The job holds one write pipe of the printing interface from its start to
// its end (one claim of the interface; the kernel's printer driver is
// detached for that time and attached again after it), and never longer.
// A job already in the printer's language (docs/printer-language.md; it
// begins with "Event=StartOfJob;", as rastertoqz3317vt writes it) goes to
// the printer unchanged, cut only between statements, at most a block of
// statements a write, so the queries fit between them. Input in it that
// turns out malformed ends the job: the printer is told "CancelJob?".
// Any other input (a raw queue's document) is framed in the language:
// "Event=StartOfJob;", then the data in blocks "RasterObject.Data=N;"
// followed by N bytes (at most 64 KiB a write), then "Event=EndOfJob;";
// the printer keeps such data as it is.
//
// Status: one "Status?" before the first block, between blocks at most
// every `statusEvery`, and every `waitStep` while the job waits. The job
// waits while the printer reports an error of the status table, and while
// it takes no data, and goes on when that ends. The page counter
// ("SER.Features?") is read before the job, with each status query between
// blocks and after the job; the supplies before and after it.
// Cancel: once the flag is set the job sends "CancelJob?" and ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "backend/printer_link.h"
#include "backend/status_report.h"
#include "usb/bus.h"

namespace backend {

struct JobLimits {
  std::size_t block = 64 * 1024 - 32;  // data bytes per block; with its header one write
  std::chrono::milliseconds statusEvery{500};
  std::chrono::milliseconds waitStep{1000};
  // How long one write waits for the printer to take data; then it is
  // asked for its status (and a cancel is seen) before the bytes go again.
  std::chrono::milliseconds writeLimit{1000};
};

enum class JobEnd {
  Done,
  Canceled,
  PrinterGone,  // not on the bus, or its interface could not be had
  InputFailed,  // the job's data could not be read
};

class PrintJob {
 public:
  // `bus` lists only the queue's printer; `idle` is called while the job
  // waits for its input or for the printer (the side channel).
  PrintJob(platform::usb::Bus& bus, std::string devicePath, PrinterLink& link,
           StatusReport& report, const std::atomic<bool>& canceled, JobLimits limits = {},
           std::function<void()> idle = {});

  // Prints `firstBytes` (what was read already to tell a document from a
  // command file), then the rest of `inputFd`; a file (not a pipe) is
  // sent `copies` times in the one job.
  JobEnd run(int inputFd, std::string firstBytes = {}, int copies = 1);

 private:
  using Clock = std::chrono::steady_clock;

  // The input's bytes in blocks, with the status between them.
  bool sendInput(int inputFd);
  // The input's statements, unchanged, with the status between them.
  bool sendStatements(int inputFd);
  // Whether the input begins a job in the printer's language.
  bool inputInLanguage(int inputFd);
  bool statusDue();
  bool sendStatement(std::string_view statement);
  // One block: `roomAndData` holds room for the header, then the data.
  bool sendBlock(std::span<std::uint8_t> roomAndData);
  // Writes all bytes; false when the job ends (end_ says why).
  bool sendBytes(std::span<const std::uint8_t> bytes);
  // One status query, reported; then waits while the printer reports an
  // error. False when the job ends.
  bool checkStatus();
  void readPages();
  // Sleeps `length` in short steps; false when the job is canceled.
  bool pause(std::chrono::milliseconds length);
  bool stopping();
  // Fills `buffer` from the input as far as it goes; 0 at its end, -1 on
  // failure or cancel.
  long readBlock(int fd, std::span<std::uint8_t> buffer);
  // Reads the next bytes of the input; 0 at its end, -1 on failure or cancel.
  long readInput(int fd, std::span<std::uint8_t> buffer);

  platform::usb::Bus& bus_;
  std::string devicePath_;
  PrinterLink& link_;
  StatusReport& report_;
  const std::atomic<bool>& canceled_;
  JobLimits limits_;
  std::function<void()> idle_;
  std::unique_ptr<platform::usb::Handle> pipe_;
  Clock::time_point lastStatus_{};
  JobEnd end_ = JobEnd::Done;
  std::string firstBytes_;
};

}  // namespace backend

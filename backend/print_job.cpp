// The print loop.
#include "backend/print_job.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>
#include <vector>

#include "monitor/core/request_words.h"
#include "printlang/statement.h"
#include "usb/printer_lookup.h"

namespace backend {

namespace {

constexpr std::size_t kStartOfJob = 6;
constexpr std::size_t kEndOfJob = 7;
constexpr std::size_t kRasterData = 5;
// Room for "RasterObject.Data=N;" with N up to 12 digits.
constexpr std::size_t kHeaderRoom = 32;
// How often a wait looks at the cancel flag and the side channel.
constexpr std::chrono::milliseconds kStep{50};
// How long a job waits for an interface another program holds.
constexpr std::chrono::milliseconds kInterfaceWait{5000};

std::string writePipeOf(std::string_view devicePath) {
  return platform::usb::pipePath(devicePath, platform::usb::InterfaceClass::Printing,
                                 platform::usb::PipeKind::WritePipe);
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

PrintJob::PrintJob(platform::usb::Bus& bus, std::string devicePath, PrinterLink& link,
                   StatusReport& report, const std::atomic<bool>& canceled, JobLimits limits,
                   std::function<void()> idle)
    : bus_(bus),
      devicePath_(std::move(devicePath)),
      link_(link),
      report_(report),
      canceled_(canceled),
      limits_(limits),
      idle_(std::move(idle)) {}

JobEnd PrintJob::run(int inputFd, std::string firstBytes, int copies) {
  firstBytes_ = std::move(firstBytes);
  if (!link_.present()) return JobEnd::PrinterGone;
  // The bridge asks an idle printer for its status now and then, holding
  // the interface for one short transaction: a job that starts then waits
  // for it rather than going back to the queue.
  for (auto giveUp = Clock::now() + kInterfaceWait; !pipe_; ) {
    pipe_ = bus_.open(writePipeOf(devicePath_), platform::usb::Access::Write);
    if (pipe_ || Clock::now() >= giveUp || !pause(kStep)) break;
  }
  if (!pipe_ && end_ != JobEnd::Done) return end_;
  if (!pipe_) {
    report_.debug("the printer's interface cannot be had (another program holds it)");
    return JobEnd::PrinterGone;
  }
  if (!checkStatus()) return end_;
  if (auto supplies = link_.supplies()) report_.supplies(*supplies);
  if (auto pages = link_.totalPages()) report_.pagesBefore(*pages);
  bool inLanguage = inputInLanguage(inputFd);
  if (!inLanguage && !sendStatement(monitor::kRequestWords[kStartOfJob])) return end_;
  for (int copy = 0; copy < std::max(copies, 1); ++copy) {
    // A pipe cannot be read again: one copy of it.
    if (copy > 0 && ::lseek(inputFd, 0, SEEK_SET) != 0) break;
    if (!(inLanguage ? sendStatements(inputFd) : sendInput(inputFd))) return end_;
  }
  if (!inLanguage && !sendStatement(monitor::kRequestWords[kEndOfJob])) return end_;
  if (!checkStatus()) return end_;
  readPages();
  if (auto supplies = link_.supplies()) report_.supplies(*supplies);
  pipe_.reset();
  return JobEnd::Done;
}

bool PrintJob::sendInput(int inputFd) {
  // The data is read behind room for the block's header, so the block goes
  // out without a copy.
  std::vector<std::uint8_t> buffer(kHeaderRoom + limits_.block);
  while (true) {
    long got = readBlock(inputFd, std::span(buffer).subspan(kHeaderRoom));
    if (got < 0) {
      if (!stopping()) end_ = JobEnd::InputFailed;
      return false;
    }
    if (got == 0) return true;
    if (!sendBlock(std::span(buffer).first(kHeaderRoom + static_cast<std::size_t>(got)))) {
      return false;
    }
    if (!statusDue()) return false;
  }
}

bool PrintJob::statusDue() {
  if (Clock::now() - lastStatus_ < limits_.statusEvery) return true;
  if (!checkStatus()) return false;
  readPages();
  return true;
}

bool PrintJob::inputInLanguage(int inputFd) {
  auto start = monitor::kRequestWords[kStartOfJob];
  // What was read already comes first; then the input, until there is
  // enough to tell.
  std::string known = std::exchange(firstBytes_, {});
  std::vector<std::uint8_t> more(start.size());
  while (known.size() < start.size()) {
    long got = readBlock(inputFd, std::span(more).first(start.size() - known.size()));
    if (got <= 0) break;
    known.append(reinterpret_cast<const char*>(more.data()), static_cast<std::size_t>(got));
  }
  firstBytes_ = std::move(known);
  return std::string_view(firstBytes_).starts_with(start);
}

bool PrintJob::sendStatements(int inputFd) {
  // `pending` holds the input read but not sent: at most one statement's
  // text and its data, and one read.
  std::string pending;
  std::vector<std::uint8_t> chunk(limits_.block);
  bool ended = false;
  while (!ended || !pending.empty()) {
    // Whole statements from the front, as many as one write carries.
    std::size_t whole = 0;
    printlang::ReadResult read;
    while (whole < pending.size()) {
      read = printlang::readStatement(std::string_view(pending).substr(whole));
      if (read.state != printlang::ReadState::Whole) break;
      if (whole > 0 && whole + read.length > limits_.block) break;
      whole += read.length;
    }
    if (read.state == printlang::ReadState::Malformed && whole == 0) {
      report_.message("the job breaks the printer's language: " + read.problem);
      link_.cancelJob();
      end_ = JobEnd::InputFailed;
      return false;
    }
    if (whole > 0) {
      if (!sendBytes(bytesOf(std::string_view(pending).substr(0, whole)))) return false;
      pending.erase(0, whole);
      if (!statusDue()) return false;
      continue;
    }
    if (ended) {
      report_.message("the job breaks the printer's language: it ends inside a statement");
      link_.cancelJob();
      end_ = JobEnd::InputFailed;
      return false;
    }
    long got = readInput(inputFd, chunk);
    if (got < 0) {
      if (!stopping()) end_ = JobEnd::InputFailed;
      return false;
    }
    if (got == 0) ended = true;
    pending.append(reinterpret_cast<const char*>(chunk.data()), static_cast<std::size_t>(got));
  }
  return true;
}

bool PrintJob::sendStatement(std::string_view statement) { return sendBytes(bytesOf(statement)); }

bool PrintJob::sendBlock(std::span<std::uint8_t> roomAndData) {
  std::size_t size = roomAndData.size() - kHeaderRoom;
  std::string header = std::string(monitor::kRequestWords[kRasterData]) + "=" +
                       std::to_string(size) + ";";
  // Header and data in one write, so the printer takes or refuses the
  // block whole.
  auto block = roomAndData.subspan(kHeaderRoom - header.size());
  std::copy(header.begin(), header.end(), block.begin());
  return sendBytes(block);
}

bool PrintJob::sendBytes(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (stopping()) return false;
    auto result = pipe_->write(bytes, limits_.writeLimit);
    // Bytes a failed transfer got out are out: they are not sent twice.
    bytes = bytes.subspan(std::min(result.written, bytes.size()));
    // The printer took nothing more within the limit: it says why first.
    if (result.timedOut && !checkStatus()) return false;
    if (!result.ok) {
      if (!link_.present()) {
        end_ = JobEnd::PrinterGone;
        return false;
      }
      // The pipe broke while the printer stayed: a new one goes on.
      pipe_ = bus_.open(writePipeOf(devicePath_), platform::usb::Access::Write);
      if (!pipe_) {
        end_ = JobEnd::PrinterGone;
        return false;
      }
      continue;
    }
    if (result.written > 0) continue;
    // The printer takes no data now: it says why, and is asked again.
    if (!checkStatus() || !pause(limits_.waitStep)) return false;
  }
  return true;
}

bool PrintJob::checkStatus() {
  while (true) {
    if (stopping()) return false;
    auto status = link_.status();
    lastStatus_ = Clock::now();
    if (!status) {
      if (!link_.present()) {
        end_ = JobEnd::PrinterGone;
        return false;
      }
      report_.debug("no status from the printer; asking again");
      if (!pause(limits_.waitStep)) return false;
      continue;
    }
    report_.status(*status);
    if (std::none_of(status->codes.begin(), status->codes.end(), isError)) return true;
    // What printed before the printer stopped counts, also when the job
    // ends canceled while it waits.
    readPages();
    if (!pause(limits_.waitStep)) return false;
  }
}

void PrintJob::readPages() {
  if (auto pages = link_.totalPages()) report_.pagesNow(*pages);
}

bool PrintJob::pause(std::chrono::milliseconds length) {
  auto until = Clock::now() + length;
  while (Clock::now() < until) {
    if (stopping()) return false;
    if (idle_) idle_();
    std::this_thread::sleep_for(std::min<Clock::duration>(kStep, until - Clock::now()));
  }
  return !stopping();
}

bool PrintJob::stopping() {
  if (end_ != JobEnd::Done) return true;
  if (!canceled_.load()) return false;
  end_ = JobEnd::Canceled;
  // The printer drops what it holds of the job.
  link_.cancelJob();
  report_.debug("job canceled; \"CancelJob?\" sent to the printer");
  return true;
}

long PrintJob::readBlock(int fd, std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    long got = readInput(fd, buffer.subspan(filled));
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<long>(filled);
}

long PrintJob::readInput(int fd, std::span<std::uint8_t> buffer) {
  if (!firstBytes_.empty()) {
    std::size_t size = std::min(buffer.size(), firstBytes_.size());
    std::copy_n(firstBytes_.begin(), size, buffer.begin());
    firstBytes_.erase(0, size);
    return static_cast<long>(size);
  }
  while (true) {
    if (stopping()) return -1;
    pollfd input{fd, POLLIN, 0};
    int ready = ::poll(&input, 1, static_cast<int>(kStep.count()));
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0) {
      if (idle_) idle_();
      continue;
    }
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return static_cast<long>(got);
  }
}

}  // namespace backend

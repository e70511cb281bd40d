// COrvoUsb transport: printer search, pipes, writes and bounded reads.
#include "monitor/core/orvo_usb.h"

#include <algorithm>
#include <cstring>

#include "base/diagnostics.h"
#include "monitor/exchange/exchange_keys.h"
#include "profile/profile.h"
#include "usb/printer_lookup.h"

namespace monitor {

namespace {

using platform::usb::InterfaceClass;
using platform::usb::PipeKind;

}  // namespace

COrvoUsb::COrvoUsb(platform::usb::Bus& bus) : bus_(bus) {}

void COrvoUsb::attachExchangeFile(std::filesystem::path exchangeFile) {
  exchangeFile_ = std::move(exchangeFile);
}

int COrvoUsb::OpenLink() {
  linkUsable_ = FindPrinterPath(kMaxDevicePath) ? 1 : 0;
  if (linkUsable_ == 0) {
    reportLinkFailure();
  } else {
    lastLinkReport_.clear();
  }
  return linkUsable_;
}

bool COrvoUsb::reopenLink() {
  if (linkUsable_ == 0 && !keptClosed_) OpenLink();
  return linkUsable_ != 0;
}

// Transactions fail at once without a word while the link is down, so one
// line says why: no printer on the bus, or one that cannot be opened.
void COrvoUsb::reportLinkFailure() {
  auto path = platform::usb::findPrinter(bus_, InterfaceClass::Printing, kMaxDevicePath);
  std::string report =
      !path
          ? "no printer found: no USB printing interface of a QZ3317VT (vendor 7A3C, product 5B21)"
          : "printer found at " + *path +
                " but it cannot be opened (device permissions, or another program holds its "
                "interface)";
  if (report == lastLinkReport_) return;
  lastLinkReport_ = report;
  platform::base::reportProblem(report);
}

bool COrvoUsb::FindPrinterPath(std::size_t maxPathLength) {
  auto path = platform::usb::findPrinter(bus_, InterfaceClass::Printing, maxPathLength);
  if (!path) return false;
  if (!bus_.open(*path, platform::usb::Access::ReadWrite)) return false;
  // The pipe paths are kept whole: a device path at the length limit plus
  // its pipe suffix is longer than the limit but still names the pipe.
  writePipePath_ = platform::usb::pipePath(*path, InterfaceClass::Printing, PipeKind::WritePipe);
  readPipePath_ = platform::usb::pipePath(*path, InterfaceClass::Printing, PipeKind::ReadPipe);
  return true;
}

bool COrvoUsb::IsPrinterPresent() {
  return platform::usb::findPrinter(bus_, InterfaceClass::Printing, kMaxDevicePath).has_value();
}

bool COrvoUsb::OpenPipes(PipeSelection selection) {
  using platform::usb::Access;
  if (selection != PipeSelection::Read) {
    if (writePipe_) ClosePipes();
    if (!writePipePath_.empty()) writePipe_ = bus_.open(writePipePath_, Access::Write);
    if (selection == PipeSelection::Write) return writePipe_ != nullptr;
  }
  if (readPipe_) ClosePipes();
  if (!readPipePath_.empty()) readPipe_ = bus_.open(readPipePath_, Access::Read);
  return readPipe_ != nullptr;
}

void COrvoUsb::ClosePipes() {
  writePipe_.reset();
  readPipe_.reset();
}

bool COrvoUsb::WritePipe(std::span<const std::uint8_t> data, int attempts) {
  std::size_t done = 0;
  while (attempts != 0 && done < data.size()) {
    std::size_t written = 0;
    if (writePipe_) {
      auto result = writePipe_->write(data.subspan(done), writeLimit_);
      if (result.ok) written = std::min(result.written, data.size() - done);
    }
    done += written;
    --attempts;
  }
  if (done != data.size()) linkUsable_ = 0;
  return done == data.size() && linkUsable_ != 0;
}

std::size_t COrvoUsb::ReadPipe(std::span<std::uint8_t> buffer) {
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  if (!readPipe_) {
    linkUsable_ = 0;
    return 0;
  }
  using platform::usb::ReadStatus;
  switch (readPipe_->read(buffer, readLimit_).status) {
    case ReadStatus::Completed: {
      // The reply is text: its length ends at the first zero byte, and at
      // the buffer's end when it holds none.
      auto zero = std::find(buffer.begin(), buffer.end(), std::uint8_t{0});
      return static_cast<std::size_t>(zero - buffer.begin());
    }
    case ReadStatus::TimedOut:
      platform::base::reportProblem("no reply from the printer within " +
                                    std::to_string(readLimit_.count()) + " ms");
      linkUsable_ = 0;
      return 0;
    case ReadStatus::InvalidHandle:
      linkUsable_ = 0;
      return 0;
    case ReadStatus::Failed:
      return 0;
  }
  return 0;
}

void COrvoUsb::writeReadDataFlag(bool holding) const {
  // A link with no exchange file (the CUPS backend's) has no driver to tell.
  if (exchangeFile_.empty()) return;
  platform::profile::writeString(exchangeFile_, exchange::kMessages, exchange::kReadData,
                                 holding ? "1" : "0");
}

}  // namespace monitor

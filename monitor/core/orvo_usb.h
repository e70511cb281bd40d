// COrvoUsb: the monitor's USB link to the printer and its command protocol.
//
// The link finds the printer among the bus's printing interfaces by vendor
// and product, opens its two pipes for one transaction at a time, and keeps
// the link-usable flag: cleared at construction, set only by OpenLink, and
// cleared by any transport failure. While it is cleared every transaction
// fails at once without touching the device; the status window opens a
// link that is not usable again before it needs it (reopenLink), so a
// printer plugged in later, or one whose transaction failed, is reached.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "monitor/core/status_entry.h"
#include "usb/bus.h"

namespace monitor {

inline constexpr std::size_t kReplyBufferSize = 512;
inline constexpr std::size_t kMaxDevicePath = 260;

enum class PipeSelection { Write, Read, Both };

class COrvoUsb {
 public:
  explicit COrvoUsb(platform::usb::Bus& bus);
  ~COrvoUsb() = default;
  COrvoUsb(const COrvoUsb&) = delete;
  COrvoUsb& operator=(const COrvoUsb&) = delete;

  // Where transactions mark "STMreaddata"; set once the paths are known.
  // Without one nothing is marked.
  void attachExchangeFile(std::filesystem::path exchangeFile);

  // Transport.
  int OpenLink();
  bool FindPrinterPath(std::size_t maxPathLength);
  bool IsPrinterPresent();
  bool OpenPipes(PipeSelection selection);
  void ClosePipes();
  bool WritePipe(std::span<const std::uint8_t> data, int attempts);
  std::size_t ReadPipe(std::span<std::uint8_t> buffer);

  // Protocol.
  bool Transact(std::string_view request, int repeatCount);
  int ParseReply(std::span<const std::uint8_t> data);
  bool HasErrorCode() const;
  bool CheckReply(std::uint8_t checkKind);

  // Marks the exchange file while the pipes are held ("1") or free ("0").
  void writeReadDataFlag(bool holding) const;

  // OpenLink when the link is not usable, unless it is kept closed; whether
  // it is usable afterwards. A failure that was reported already is not
  // reported again, so a printer that stays away costs one line.
  bool reopenLink();
  // A parallel port: the link stays unusable for the rest of the run, and
  // reopenLink leaves it so.
  void keepClosed() {
    linkUsable_ = 0;
    keptClosed_ = true;
  }

  bool linkUsable() const { return linkUsable_ != 0; }
  void clearLink() { linkUsable_ = 0; }
  const StatusList& status() const { return status_; }
  // The status evaluation replaces the list with a code of its own.
  StatusList& status() { return status_; }

  // How long a write waits for the printer to take the data; without end
  // (the monitor's way) unless a caller that must not hang sets one.
  void setWriteLimit(std::chrono::milliseconds limit) { writeLimit_ = limit; }
  // How long a read waits for the reply: 10 s (the monitor's way) unless a
  // caller that asks in passing sets a shorter one.
  void setReadLimit(std::chrono::milliseconds limit) { readLimit_ = limit; }

 private:
  void reportLinkFailure();

  platform::usb::Bus& bus_;
  std::filesystem::path exchangeFile_;
  std::chrono::milliseconds readLimit_{10000};
  std::chrono::milliseconds writeLimit_ = platform::usb::kWriteWithoutLimit;

  int linkUsable_ = 0;
  bool keptClosed_ = false;
  std::string lastLinkReport_;  // empty while the link opened
  std::unique_ptr<platform::usb::Handle> writePipe_;
  std::unique_ptr<platform::usb::Handle> readPipe_;
  std::string writePipePath_;
  std::string readPipePath_;
  StatusList status_;
  std::array<std::uint8_t, kReplyBufferSize> reply_{};
};

}  // namespace monitor

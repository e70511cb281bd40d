// The status between jobs over the backend's link to one printer.
#include "bridge/printer_asker.h"

#include <chrono>
#include <map>
#include <mutex>

#include "backend/device_uri.h"
#include "backend/one_printer_bus.h"
#include "backend/printer_link.h"
#include "usb/bus.h"

namespace bridge {
namespace {

// A printer answers "Status?" in milliseconds; one that has not answered
// in this time is asked again at the next question.
constexpr std::chrono::milliseconds kReplyLimit{2000};

class UsbPrinterAsker final : public PrinterAsker {
 public:
  std::optional<int> statusOf(const std::string& deviceUri) override {
    auto devicePath = backend::devicePathOf(deviceUri);
    if (!devicePath) return std::nullopt;
    auto asked = Clock::now();
    // The queues of one printer share its interface: one question at a
    // time, and one that ended while this one waited answers it too.
    std::lock_guard<std::mutex> oneAtATime(busy_);
    auto last = answers_.find(*devicePath);
    if (last != answers_.end() && last->second.at >= asked) return last->second.code;
    auto code = ask(*devicePath);
    answers_[*devicePath] = {Clock::now(), code};
    return code;
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Answer {
    Clock::time_point at;
    std::optional<int> code;
  };

  static std::optional<int> ask(const std::string& devicePath) {
    // Made and dropped here: the interface is free again at the return.
    backend::OnePrinterBus bus(platform::usb::usbBus(), devicePath);
    backend::PrinterLink link(bus);
    link.setReadLimit(kReplyLimit);
    auto status = link.status();
    if (!status || status->codes.empty()) return std::nullopt;
    return status->codes.front();
  }

  std::mutex busy_;
  std::map<std::string, Answer> answers_;  // the last answer of each printer
};

}  // namespace

PrinterAsker& usbPrinterAsker() {
  static UsbPrinterAsker asker;
  return asker;
}

}  // namespace bridge

// The status between jobs over the backend's link to one printer.
#include "bridge/printer_asker.h"

#include <chrono>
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
    // The queues of one printer share its interface: one question at a time.
    std::lock_guard<std::mutex> oneAtATime(busy_);
    // Made and dropped here: the interface is free again at the return.
    backend::OnePrinterBus bus(platform::usb::usbBus(), *devicePath);
    backend::PrinterLink link(bus);
    link.setReadLimit(kReplyLimit);
    auto status = link.status();
    if (!status || status->codes.empty()) return std::nullopt;
    return status->codes.front();
  }

 private:
  std::mutex busy_;
};

}  // namespace

PrinterAsker& usbPrinterAsker() {
  static UsbPrinterAsker asker;
  return asker;
}

}  // namespace bridge

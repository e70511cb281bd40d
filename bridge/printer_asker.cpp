// The status between jobs over the backend's link to one printer.
#include "bridge/printer_asker.h"

#include "backend/device_uri.h"
#include "backend/one_printer_bus.h"
#include "backend/printer_link.h"
#include "usb/bus.h"

namespace bridge {
namespace {

class UsbPrinterAsker final : public PrinterAsker {
 public:
  std::optional<int> statusOf(const std::string& deviceUri) override {
    auto devicePath = backend::devicePathOf(deviceUri);
    if (!devicePath) return std::nullopt;
    // Made and dropped here: the interface is free again at the return.
    backend::OnePrinterBus bus(platform::usb::usbBus(), *devicePath);
    backend::PrinterLink link(bus);
    auto status = link.status();
    if (!status || status->codes.empty()) return std::nullopt;
    return status->codes.front();
  }
};

}  // namespace

PrinterAsker& usbPrinterAsker() {
  static UsbPrinterAsker asker;
  return asker;
}

}  // namespace bridge

// The USB bus as one printer's job sees it: only the printing interface at
// one device path is listed, so the monitor's link (which takes the first
// QZ3317VT it finds) reaches the printer of the queue's URI and no other.
// Opens go to the real bus unchanged.
#pragma once

#include <string>

#include "usb/bus.h"

namespace backend {

class OnePrinterBus : public platform::usb::Bus {
 public:
  OnePrinterBus(platform::usb::Bus& bus, std::string devicePath);

  std::optional<std::vector<platform::usb::DeviceEntry>> listDevices(
      platform::usb::InterfaceClass cls) override;
  std::unique_ptr<platform::usb::Handle> open(std::string_view path,
                                              platform::usb::Access access) override;

 private:
  platform::usb::Bus& bus_;
  std::string devicePath_;
};

}  // namespace backend

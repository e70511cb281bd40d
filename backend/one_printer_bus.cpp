// Narrowing the bus to one printer.
#include "backend/one_printer_bus.h"

#include <algorithm>

namespace backend {

// bus_ is a reference, so the wrapped bus must outlive this object.
OnePrinterBus::OnePrinterBus(platform::usb::Bus& bus, std::string devicePath)
    : bus_(bus), devicePath_(std::move(devicePath)) {}

std::optional<std::vector<platform::usb::DeviceEntry>> OnePrinterBus::listDevices(
    platform::usb::InterfaceClass cls) {
  auto devices = bus_.listDevices(cls);
  // A failed listing is passed on as nothing, with no filtering.
  if (!devices) return devices;
  // Entries without a device path also differ from devicePath_, so they are removed too.
  std::erase_if(*devices, [this](const platform::usb::DeviceEntry& device) {
    return device.devicePath != devicePath_;
  });
  return devices;
}

// Opens are not restricted to devicePath_; any path reaches the wrapped bus.
std::unique_ptr<platform::usb::Handle> OnePrinterBus::open(std::string_view path,
                                                           platform::usb::Access access) {
  return bus_.open(path, access);
}

}  // namespace backend

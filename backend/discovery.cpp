// Listing the printers on the bus for cupsd.
#include "backend/discovery.h"

#include "backend/device_uri.h"
#include "usb/printer_lookup.h"

namespace backend {

bool isQz3317vt(const platform::usb::DeviceEntry& device) {
  // Every printer counts, not only the first: each gets its own queue.
  return device.devicePath && platform::usb::isPrinter(device);
}

std::vector<std::string> discoveryLines(platform::usb::Bus& bus) {
  std::vector<std::string> lines;
  auto devices = bus.listDevices(platform::usb::InterfaceClass::Printing);
  if (!devices) return lines;
  for (const auto& device : *devices) {
    if (!isQz3317vt(device)) continue;
    lines.push_back("direct " + deviceUri(*device.devicePath) + " \"VARN QZ3317VT\" \"QZ3317VT USB " +
                    *device.devicePath + "\" \"" + std::string(kDeviceId) + "\" \"\"");
  }
  return lines;
}

}  // namespace backend

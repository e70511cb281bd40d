// Listing the printers on the bus for cupsd.
#include "backend/discovery.h"

#include "backend/device_uri.h"
#include "text/codepage.h"

namespace backend {

bool isQz3317vt(const platform::usb::DeviceEntry& device) {
  if (device.hardwareIds.empty() || !device.devicePath) return false;
  return platform::text::lowerAnsi(device.hardwareIds.front()).starts_with("usb\\vid_7a3c&pid_5b21");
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

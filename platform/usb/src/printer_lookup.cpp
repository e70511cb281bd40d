// The printer lookup on the bus and its pipe names.
#include "usb/printer_lookup.h"

#include <algorithm>

#include "text/codepage.h"

namespace platform::usb {

// Only the first hardware ID is checked, lowered by lowerAnsi, against the prefix. A device with
// no IDs is never a printer.
bool isPrinter(const DeviceEntry& device) {
  if (device.hardwareIds.empty()) return false;
  return platform::text::lowerAnsi(device.hardwareIds.front()).starts_with(kPrinterHardwareId);
}

// The first printer in the bus's listing order wins. A failed listing, no printer, a printer
// without a device path, or a path longer than maxPathLength all give nullopt.
std::optional<std::string> findPrinter(Bus& bus, InterfaceClass cls, std::size_t maxPathLength) {
  auto devices = bus.listDevices(cls);
  if (!devices) return std::nullopt;
  auto match = std::find_if(devices->begin(), devices->end(), isPrinter);
  if (match == devices->end() || !match->devicePath) return std::nullopt;
  if (match->devicePath->size() > maxPathLength) return std::nullopt;
  return *match->devicePath;
}

// When pipeSuffix gives an empty suffix, as for Interface kind, the device path comes back
// unchanged.
std::string pipePath(std::string_view devicePath, InterfaceClass cls, PipeKind kind) {
  return std::string(devicePath).append(pipeSuffix(cls, kind));
}

}  // namespace platform::usb

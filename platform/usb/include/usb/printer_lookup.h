// Finding the QZ3317VT on the bus and naming its pipes: the one lookup that
// every program reaching the printer over USB uses.
//
//   auto path = platform::usb::findPrinter(bus, InterfaceClass::Printing, 260);
//   if (path) {
//     auto write = pipePath(*path, InterfaceClass::Printing, PipeKind::WritePipe);
//     auto handle = bus.open(write, Access::Write);
//   }
//
// The printer is the first device of the asked interface class, in the
// bus's order, whose first (most specific) hardware identifier starts with
// kPrinterHardwareId, compared without regard to case. Only that first
// match counts: when its device path is missing or longer than the caller's
// limit the printer counts as not found, even if a later device would have
// matched.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "usb/bus.h"
#include "usb/pipe_path.h"

namespace platform::usb {

// The printer's vendor and product in the hardware identifier's form,
// lowered; "USB\VID_7A3C&PID_5B21&REV_0100" matches.
inline constexpr std::string_view kPrinterHardwareId = "usb\\vid_7a3c&pid_5b21";

// Whether the device's first hardware identifier names the printer.
bool isPrinter(const DeviceEntry& device);

// The device path of the printer's first interface of class `cls` (see
// above); nullopt when the bus has no list, no device matches, or the
// first match has no path or one longer than `maxPathLength` characters.
std::optional<std::string> findPrinter(Bus& bus, InterfaceClass cls, std::size_t maxPathLength);

// The name of a pipe of the interface at `devicePath`: the device path
// followed by the suffix of `kind` on an interface of class `cls` (see
// usb/pipe_path.h); PipeKind::Interface gives the bare device path.
std::string pipePath(std::string_view devicePath, InterfaceClass cls, PipeKind kind);

}  // namespace platform::usb

// Device discovery: what the backend says when cupsd (lpinfo -v) runs it
// without arguments. One line per QZ3317VT printing interface on the bus:
//   direct qz3317vt://QZ3317VT/<path> "VARN QZ3317VT" "QZ3317VT USB <path>"
//       "MFG:VARN;MDL:QZ3317VT;CMD:PPL;CLS:PRINTER;DES:VARN QZ3317VT;" ""
// (one line: class, URI, make and model, description, IEEE 1284 device id,
// location). A printer is a device whose first hardware identifier starts
// with USB\VID_7A3C&PID_5B21, as the monitor finds it.
#pragma once

#include <string>
#include <vector>

#include "usb/bus.h"

namespace backend {

inline constexpr std::string_view kDeviceId =
    "MFG:VARN;MDL:QZ3317VT;CMD:PPL;CLS:PRINTER;DES:VARN QZ3317VT;";

std::vector<std::string> discoveryLines(platform::usb::Bus& bus);

// Whether a bus entry is a QZ3317VT.
bool isQz3317vt(const platform::usb::DeviceEntry& device);

}  // namespace backend

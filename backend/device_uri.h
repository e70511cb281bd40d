// The device URI of a QZ3317VT queue: "qz3317vt://QZ3317VT/<device path>",
// the device path of the printer's printing interface on the USB bus
// percent-encoded. The device path is the printer's bus position (libusb:
// "usb:<bus>-<ports>:<config>.<interface>"), so two printers have two URIs,
// and a printer moved to another port has a new one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace backend {

inline constexpr std::string_view kScheme = "qz3317vt";

std::string deviceUri(std::string_view devicePath);

// The device path of a URI; nothing for another scheme, another model or a
// broken encoding.
std::optional<std::string> devicePathOf(std::string_view uri);

}  // namespace backend

// One read from a USB pipe in tests, with what it returned as text.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "usb/bus.h"

namespace testing_support {

struct ReadOutcome {
  platform::usb::ReadStatus status;
  std::string bytes;
};

inline ReadOutcome readFrom(platform::usb::Handle& handle, std::chrono::milliseconds limit,
                            std::size_t size = 512) {
  std::vector<std::uint8_t> buffer(size);
  platform::usb::ReadResult result = handle.read(buffer, limit);
  return {result.status, std::string(buffer.begin(), buffer.begin() + static_cast<long>(result.received))};
}

}  // namespace testing_support

// The handle a test open of a bare device path gives in both backends: it
// stands for the whole interface, which the open has already closed again,
// and carries no pipe, so every write fails and every read finds no handle.
#pragma once

#include "usb/bus.h"

namespace platform::usb {

class TestOpenHandle : public Handle {
 public:
  WriteResult write(std::span<const std::uint8_t>, std::chrono::milliseconds) override {
    return {};
  }
  ReadResult read(std::span<std::uint8_t>, std::chrono::milliseconds) override {
    return {ReadStatus::InvalidHandle, 0};
  }
};

}  // namespace platform::usb

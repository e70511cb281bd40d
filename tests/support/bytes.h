// Bytes and text in tests: the same bytes seen as a span, to write to a
// pipe, socket or fake device, or as a string, to compare and print.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace testing_support {

inline std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string textOf(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace testing_support

// Fixture files that several tests must agree on, in tests/support/fixtures:
//   whole_refresh.scenario  the simulated printer of a whole "INI" refresh
//   whole_refresh.ini       the exchange file that refresh leaves, byte for
//                           byte (it starts as "[DRVSPA]" "zPort=USB001")
// Both USB backends' tests run the monitor on them: the simulated bus and
// libusb under an emulated kernel.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/temp_root.h"

namespace testing_support {

// The bytes of a fixture file; a missing or empty one fails the test.
inline std::string fixtureText(std::string_view name) {
  auto file = std::filesystem::path(QZ_TEST_FIXTURES) / name;
  std::string text = readFile(file);
  EXPECT_FALSE(text.empty()) << "missing or empty fixture " << file;
  return text;
}

}  // namespace testing_support

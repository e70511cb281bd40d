// A screen reader's view of the programs a test runs on its X server: a
// session bus of the test's own on which at-spi2-core's accessibility bus
// comes up when asked for (as in a desktop session), and applications'
// accessibility trees and name changes read over AT-SPI by
// tests/support/atspi_walk.py. A missing dbus-daemon, at-spi2-core or
// walker fails the test; they are part of the project's packages.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace testing_support {

// One accessible as a screen reader gets it.
struct Accessible {
  int depth = 0;  // 0: the application
  std::string role;  // AT-SPI's role name: "dialog", "label", "push button", ...
  std::string name;
  std::string description;
  std::vector<std::string> states;     // "enabled", "sensitive", "showing", ...
  std::vector<std::string> relations;  // "labelled-by=NAME", ...
  std::optional<std::pair<int, int>> centre;  // on the screen, where it has extents
  bool has(const std::string& state) const;
};

class AccessibilityBus {
 public:
  // Starts the session bus for X display `display`; its files go under
  // `folder`.
  AccessibilityBus(const std::filesystem::path& folder, const std::string& display);
  bool started() const { return !address_.empty(); }
  // What a program needs in its environment to be read: this bus, and
  // Qt's AT-SPI bridge switched on (a desktop does it for a running reader).
  std::map<std::string, std::string> environment() const;

  // The tree of the application named `app`; empty while it has none.
  std::vector<Accessible> tree(const std::string& app) const;
  // Reads the tree until one of its accessibles has `role` and `name`, at
  // most `limit`; the last tree read.
  std::vector<Accessible> treeWith(const std::string& app, const std::string& role, const std::string& name,
                                   std::chrono::milliseconds limit = std::chrono::minutes(1)) const;
  // A listener that writes "ROLE<TAB>NAME" for each change of an
  // accessible's name in `app`, once it has written "listening".
  std::unique_ptr<BackgroundProcess> listenToNames(const std::string& app) const;

 private:
  std::filesystem::path folder_;
  std::string display_;
  std::unique_ptr<BackgroundProcess> bus_;
  std::string address_;
};

// The first accessible of `tree` with `role` and `name`; nullptr for none.
const Accessible* find(const std::vector<Accessible>& tree, const std::string& role, const std::string& name);

}  // namespace testing_support

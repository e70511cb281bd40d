// A Wayland compositor of a test's own: Debian's Weston on its headless
// backend, its socket in a runtime folder of the test's own, with the
// keyboard of the tests' Weston module (weston_keyboard.c). The test types
// real key events through the compositor's seat and sees which window has
// the keyboard. A machine without weston fails the test that needs it: it is
// one of the project's packages.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace testing_support {

class WaylandCompositor {
 public:
  // Starts the compositor with its runtime folder and log under `folder`.
  explicit WaylandCompositor(const std::filesystem::path& folder);
  bool started() const { return started_; }
  // What a client needs to find this compositor: XDG_RUNTIME_DIR,
  // WAYLAND_DISPLAY, QT_QPA_PLATFORM=wayland, and no X display.
  std::map<std::string, std::string> clientEnvironment() const;
  // The compositor's log, for a failure's message.
  std::string log() const;

  // Waits until the window titled `title` has the keyboard (the shell gives
  // it to a window it maps); an empty title waits until no window has it.
  bool waitForFocus(const std::string& title, std::chrono::milliseconds limit = std::chrono::minutes(1));
  // The title of the window that has the keyboard by what was heard so far.
  const std::string& focused() const { return focused_; }
  // Its application id, which a desktop matches with a desktop entry of
  // that name; "-" for none.
  const std::string& focusedAppId() const { return focusedAppId_; }
  // Each title heard in turn: a window the shell maps takes the keyboard,
  // and gives it up ("") as it goes.
  const std::vector<std::string>& focusHistory() const { return history_; }
  // Types `keys` one after the other, each pressed and released; a key is
  // a name ("Tab", "space", "Return", "Escape", a letter or digit, "period")
  // with modifiers before it ("alt+l", "shift+Tab").
  bool press(const std::vector<std::string>& keys);

 private:
  bool send(const std::string& command);
  // Reads the module's next line, waiting at most `limit`; false when none
  // came.
  bool hear(std::chrono::milliseconds limit);

  std::filesystem::path runtime_;
  std::filesystem::path log_;
  std::unique_ptr<BackgroundProcess> weston_;
  std::string focused_;
  std::string focusedAppId_;
  std::vector<std::string> history_;
  bool started_ = false;
};

}  // namespace testing_support

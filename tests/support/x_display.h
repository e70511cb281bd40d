// An X server of a test's own (Xvfb on a display number it picks) and the
// X clients a test plays the user with: xdotool for windows, keys and the
// mouse, xwininfo and xprop to read windows. A machine without these
// programs fails the test that needs them: they are part of the project's
// packages.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"

namespace testing_support {

// The program's file on PATH; a missing one fails the current test.
std::string toolPath(const std::string& name);

// Polls `done` until it holds or `limit` has passed; a desktop runs on the
// real clock, so a test waits for what it watches, never a fixed time.
template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// The StartupWMClass of a desktop entry: the window class that a task bar
// groups with its launcher; empty without one.
std::string startupWmClass(const std::filesystem::path& desktopEntry);

class XDisplay {
 public:
  // Starts the server; its standard error goes to `log`.
  explicit XDisplay(const std::filesystem::path& log);
  bool started() const { return !name_.empty(); }
  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

  // Runs an X client (its name is looked up on PATH) on this display; its
  // standard output.
  std::string x(std::vector<std::string> argv) const;
  // The first window whose name matches `pattern` (xdotool's regular
  // expression), or the first shown one with `shownOnly`; empty for none.
  std::string window(const std::string& pattern, bool shownOnly = false) const;
  // Gives window `id` the keyboard focus (no window manager does it here),
  // then presses `keys` (xdotool's key names) one after the other.
  bool press(const std::string& id, const std::vector<std::string>& keys) const;
  // The window that has the keyboard focus (xdotool's id).
  std::string focusedWindow() const;
  // The class of window `id`: the two words of WM_CLASS, instance first.
  std::vector<std::string> windowClass(const std::string& id) const;

  // Starts a window manager (openbox, which gives a new window the focus as
  // desktops do) with its files under `home`; true once it manages the
  // screen.
  bool startWindowManager(const std::filesystem::path& home);
  // Starts an X client of the test's own that holds the keyboard focus, as
  // the program a user types in; its window id, empty when it did not come.
  std::string startFocusHolder(const std::filesystem::path& log);

 private:
  // The server goes last.
  std::unique_ptr<BackgroundProcess> server_;
  std::unique_ptr<BackgroundProcess> windowManager_;
  std::unique_ptr<BackgroundProcess> focusHolder_;
  std::string name_;
};

}  // namespace testing_support

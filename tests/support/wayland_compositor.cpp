// The test's headless Weston and its keyboard.
#include "tests/support/wayland_compositor.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/stat.h>

#include "tests/support/temp_root.h"
#include "tests/support/x_display.h"

namespace testing_support {

namespace {

constexpr const char* kSocket = "wayland-qz-test";

// Linux input key codes of the key names the tests type.
int keyCode(const std::string& name) {
  // Only the names listed here resolve; "alt", "shift" and "ctrl" always mean the left-hand key,
  // and letters are lower case only, so a capital takes "shift+a".
  static const std::map<std::string, int> codes{
      {"Escape", KEY_ESC},   {"Tab", KEY_TAB},         {"Return", KEY_ENTER}, {"space", KEY_SPACE},
      {"BackSpace", KEY_BACKSPACE}, {"Left", KEY_LEFT}, {"Right", KEY_RIGHT},  {"Up", KEY_UP},
      {"Down", KEY_DOWN},    {"period", KEY_DOT},      {"alt", KEY_LEFTALT},  {"shift", KEY_LEFTSHIFT},
      {"ctrl", KEY_LEFTCTRL}, {"0", KEY_0}, {"1", KEY_1}, {"2", KEY_2}, {"3", KEY_3}, {"4", KEY_4},
      {"5", KEY_5}, {"6", KEY_6}, {"7", KEY_7}, {"8", KEY_8}, {"9", KEY_9},
      {"a", KEY_A}, {"b", KEY_B}, {"c", KEY_C}, {"d", KEY_D}, {"e", KEY_E}, {"f", KEY_F}, {"g", KEY_G},
      {"h", KEY_H}, {"i", KEY_I}, {"j", KEY_J}, {"k", KEY_K}, {"l", KEY_L}, {"m", KEY_M}, {"n", KEY_N},
      {"o", KEY_O}, {"p", KEY_P}, {"q", KEY_Q}, {"r", KEY_R}, {"s", KEY_S}, {"t", KEY_T}, {"u", KEY_U},
      {"v", KEY_V}, {"w", KEY_W}, {"x", KEY_X}, {"y", KEY_Y}, {"z", KEY_Z}};
  auto it = codes.find(name);
  // An unknown name records a nonfatal test failure and yields -1, which press treats as a reason
  // to stop and return false.
  if (it == codes.end()) {
    ADD_FAILURE() << "no key code for " << name;
    return -1;
  }
  return it->second;
}

// "alt+shift+Tab": the modifiers, then the key.
std::vector<int> chord(const std::string& keys) {
  std::vector<int> codes;
  // "alt+l" splits into "alt" (the '+' at 3, so start becomes 4), then find gives npos and substr
  // takes the rest, "l". Using <= lets a trailing '+' produce an empty name, which fails in
  // keyCode.
  for (std::size_t start = 0; start <= keys.size();) {
    auto end = keys.find('+', start);
    codes.push_back(keyCode(keys.substr(start, end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return codes;
}

}  // namespace

// started_ stays false unless the module's "ready" line arrives, so a caller checks started()
// before using the compositor.
WaylandCompositor::WaylandCompositor(const std::filesystem::path& folder)
    : runtime_(folder / "wayland-runtime"), log_(folder / "weston.log") {
  // Clients and the compositor refuse a runtime folder others may enter.
  std::filesystem::create_directories(runtime_);
  ::chmod(runtime_.c_str(), 0700);
  // No configuration of the machine's: the defaults' desktop shell, and the
  // screen never idles into a lock.
  weston_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{toolPath("weston"), "--backend=headless-backend.so", "--socket=" + std::string(kSocket),
                               "--no-config", "--idle-time=0", "--width=1280", "--height=800",
                               "--modules=" QZ_WESTON_KEYBOARD, "--log=" + log_.string()},
      std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime_.string()}, {"WAYLAND_DISPLAY", ""},
                                         {"DISPLAY", ""}},
      folder / "weston.err");
  // The module says "ready" once the compositor listens on its socket.
  while (auto line = weston_->readLine(std::chrono::minutes(1))) {
    // Lines other than "ready" are skipped. If the output ends, or a minute passes with no line,
    // the loop ends and the constructor returns unstarted.
    if (*line == "ready") {
      started_ = true;
      return;
    }
  }
}

// These are the same runtime folder and socket name the compositor was started with. The empty
// DISPLAY keeps a client from falling back to an X server.
std::map<std::string, std::string> WaylandCompositor::clientEnvironment() const {
  return {{"XDG_RUNTIME_DIR", runtime_.string()},
          {"WAYLAND_DISPLAY", kSocket},
          {"QT_QPA_PLATFORM", "wayland"},
          {"DISPLAY", ""}};
}

std::string WaylandCompositor::log() const { return readFile(log_); }

// Lines that are not focus lines, such as the module's "unknown command" replies, are used up and
// still count as heard (true).
bool WaylandCompositor::hear(std::chrono::milliseconds limit) {
  auto line = weston_->readLine(limit);
  if (!line) return false;
  if (*line == "focus") {
    focusedAppId_.clear();
    history_.push_back(focused_ = "");
  } else if (line->starts_with("focus ")) {
    // The app id ends at the first space after "focus ", so a title may contain spaces: "focus
    // org.x My Window" gives "org.x" and "My Window". With no space after the id, the title is
    // empty.
    auto space = line->find(' ', 6);
    focusedAppId_ = line->substr(6, space - 6);
    history_.push_back(focused_ = space == std::string::npos ? "" : line->substr(space + 1));
  }
  return true;
}

// When focused_ already equals `title`, this returns true without reading anything. Otherwise it
// reads focus lines until one matches or the time runs out.
bool WaylandCompositor::waitForFocus(const std::string& title, std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (focused_ != title) {
    // The remaining time is rounded up, so 0.4 ms left becomes 1 ms and is not treated as used up.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !hear(left)) return false;
  }
  return true;
}

// The module parses its standard input one newline-ended command at a time.
bool WaylandCompositor::send(const std::string& command) {
  return weston_->writeInput(command + "\n");
}

// Each chord goes down in order and comes up in reverse: "shift+Tab" presses shift, presses Tab,
// releases Tab, then releases shift. The first failed write or unknown key returns false at once.
bool WaylandCompositor::press(const std::vector<std::string>& keys) {
  for (const auto& key : keys) {
    auto codes = chord(key);
    for (int code : codes)
      if (code < 0 || !send("press " + std::to_string(code))) return false;
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
      if (!send("release " + std::to_string(*it))) return false;
  }
  return true;
}

}  // namespace testing_support

// The test's X server and its clients.
#include "tests/support/x_display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>

namespace testing_support {

// Each PATH entry is tried in order and the first executable match wins. When PATH is unset,
// "/usr/bin:/bin" is searched instead.
std::string toolPath(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= path.size();) {
    auto end = path.find(':', start);
    auto file = std::filesystem::path(path.substr(start, end - start)) / name;
    if (::access(file.c_str(), X_OK) == 0) return file.string();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The failure is nonfatal, so the test goes on. The returned path names no installed file.
  ADD_FAILURE() << name << " is not installed (make deps installs it)";
  return "/nonexistent/" + name;
}

// Returns the text after the first '=' on the first line that starts with "StartupWMClass=", in
// whatever section it appears. An unreadable or absent file, or no such line, gives "".
std::string startupWmClass(const std::filesystem::path& desktopEntry) {
  std::ifstream in(desktopEntry);
  EXPECT_TRUE(in.good()) << desktopEntry;
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("StartupWMClass=")) return line.substr(line.find('=') + 1);
  return "";
}

// The server writes the display number it picks to descriptor 1, its standard output, which
// readLine then reads. If no number comes, or xdpyinfo does not succeed within waitFor's default
// limit, name_ stays empty and started() is false.
XDisplay::XDisplay(const std::filesystem::path& log) {
  // -displayfd: the server picks a free display number and writes it.
  // -noreset: a server resets when its last client leaves, and refuses
  // connections meanwhile; here each xdotool run is a client that leaves.
  server_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{toolPath("Xvfb"), "-displayfd", "1", "-noreset", "-nolisten", "tcp",
                               "-screen", "0", "1280x800x24"},
      std::map<std::string, std::string>{}, log);
  auto number = server_->readLine();
  if (!number || number->empty()) return;
  // Started once it answers a client.
  std::string name = ":" + *number;
  auto answers = [&] { return runProgram({toolPath("xdpyinfo")}, {{"DISPLAY", name}}).exitCode == 0; };
  if (waitFor(answers)) name_ = name;
}

// argv is taken by value, so replacing argv[0] with the full path leaves the caller's vector
// alone. argv must not be empty, and only standard output is returned; the exit code is not
// checked.
std::string XDisplay::x(std::vector<std::string> argv) const {
  argv[0] = toolPath(argv[0]);
  return runProgram(argv, {{"DISPLAY", name_}}).out;
}

std::string XDisplay::window(const std::string& pattern, bool shownOnly) const {
  std::vector<std::string> search{"xdotool", "search"};
  if (shownOnly) search.push_back("--onlyvisible");
  search.insert(search.end(), {"--name", pattern});
  auto ids = x(search);
  // xdotool prints one id per line, and only the first is kept; no output gives "".
  return ids.substr(0, ids.find('\n'));
}

bool XDisplay::press(const std::string& id, const std::vector<std::string>& keys) const {
  if (id.empty()) return false;
  bool focused = waitFor([&] {
    x({"xdotool", "windowfocus", id});
    // starts_with is used because xdotool's output ends in a newline. Focus is asked for again on
    // every poll until it holds.
    return x({"xdotool", "getwindowfocus"}).starts_with(id);
  });
  if (!focused) return false;
  // Each key is a separate xdotool run and its result is not checked, so true only means that the
  // focus was reached.
  for (const auto& key : keys) x({"xdotool", "key", key});
  return true;
}

std::string XDisplay::focusedWindow() const {
  auto id = x({"xdotool", "getwindowfocus"});
  return id.substr(0, id.find('\n'));
}

// Each capture is the text of one double-quoted string: `WM_CLASS(STRING) = "xev", "XEv"` gives
// {"xev", "XEv"}. A window without the property gives an empty vector.
std::vector<std::string> XDisplay::windowClass(const std::string& id) const {
  static const std::regex words(R"re("([^"]*)")re");
  auto line = x({"xprop", "-id", id, "WM_CLASS"});
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(line.begin(), line.end(), words); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

bool XDisplay::startWindowManager(const std::filesystem::path& home) {
  // HOME and the XDG folders all point under `home`, so openbox reads and writes its files there
  // and not in the user's own.
  std::map<std::string, std::string> env{{"DISPLAY", name_}, {"HOME", home.string()},
                                         {"XDG_CONFIG_HOME", (home / ".config").string()},
                                         {"XDG_CACHE_HOME", (home / ".cache").string()}};
  windowManager_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{toolPath("openbox"), "--sm-disable"}, env, home / "openbox.err");
  // A manager that runs names itself on the root window.
  return waitFor([&] {
    return x({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
  });
}

// The anchored pattern matches only the exact name "focus-holder", and only among shown windows.
std::string XDisplay::startFocusHolder(const std::filesystem::path& log) {
  focusHolder_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{toolPath("xev"), "-name", "focus-holder", "-event", "focus"},
      std::map<std::string, std::string>{{"DISPLAY", name_}}, log);
  std::string id;
  // id is set inside the lambda, so once the wait succeeds it holds the window that was found.
  if (!waitFor([&] { return !(id = window("^focus-holder$", true)).empty(); })) return "";
  // Through the window manager, which would otherwise take the focus back
  // to a window of its own while it settles.
  bool focused = waitFor([&] {
    x({"xdotool", "windowactivate", id});
    return focusedWindow() == id;
  });
  return focused ? id : "";
}

}  // namespace testing_support

// A session bus with the accessibility bus, and AT-SPI reads through the
// walker.
#include "tests/support/accessibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/temp_root.h"
#include "tests/support/x_display.h"

namespace testing_support {

namespace {

// What starts the accessibility bus when a client asks the session bus
// for it (at-spi2-core).
constexpr const char* kBusLauncher = "/usr/libexec/at-spi-bus-launcher";

// Turns a backslash before n, r or t into that control character and any other escaped character
// into itself; a backslash at the very end is kept.
std::string unescaped(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    char next = text[++i];
    plain += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
  }
  return plain;
}

// getline drops an empty last field, so a trailing separator adds it back: "a,b," gives {"a", "b",
// ""}, and empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// One line of the walker's tree.
Accessible parsed(const std::string& line) {
  auto fields = split(line, '\t');
  // Pads short lines with empty fields, so the indexes below never go past the end.
  fields.resize(7);
  Accessible accessible;
  // An empty depth field becomes -1.
  accessible.depth = fields[0].empty() ? -1 : std::stoi(fields[0]);
  accessible.role = fields[1];
  accessible.name = unescaped(fields[2]);
  accessible.description = unescaped(fields[3]);
  if (!fields[4].empty()) accessible.states = split(fields[4], ',');
  // Empty relation parts are skipped.
  for (const auto& relation : split(fields[5], ','))
    if (!relation.empty()) accessible.relations.push_back(unescaped(relation));
  auto box = split(fields[6], ',');
  // The box is x, y, width and height; its centre is x + width / 2, y + height / 2, so
  // 10,20,100,40 gives (60, 40), and only a box of four parts sets it.
  if (box.size() == 4)
    accessible.centre = std::pair{std::stoi(box[0]) + std::stoi(box[2]) / 2, std::stoi(box[1]) + std::stoi(box[3]) / 2};
  return accessible;
}

}  // namespace

bool Accessible::has(const std::string& state) const {
  return std::find(states.begin(), states.end(), state) != states.end();
}

AccessibilityBus::AccessibilityBus(const std::filesystem::path& folder, const std::string& display)
    : folder_(folder), display_(display) {
  // Without the launcher the failure is recorded and the bus is left without an address.
  if (!std::filesystem::exists(kBusLauncher)) {
    ADD_FAILURE() << kBusLauncher << " is missing (is the at-spi2-core package installed?)";
    return;
  }
  // The accessibility bus puts its socket under the runtime folder, which
  // must be the user's alone.
  auto runtime = folder / "a11y-runtime";
  std::filesystem::create_directories(runtime);
  // Sets the folder to owner read, write and search only, replacing its other permissions.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  bus_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{toolPath("dbus-daemon"), "--session", "--nofork", "--print-address",
                               "--address=unix:path=" + (folder / "session-bus").string()},
      std::map<std::string, std::string>{{"DISPLAY", display}, {"XDG_RUNTIME_DIR", runtime.string()}},
      folder / "session-bus.err");
  // --print-address makes the daemon write its address as a line; this waits up to 30 seconds for
  // it.
  auto address = bus_->readLine(std::chrono::seconds(30));
  // A missing or empty line means the daemon did not start; its error output is shown.
  if (!address || address->empty()) {
    ADD_FAILURE() << "dbus-daemon did not start: " << readFile(folder / "session-bus.err");
    return;
  }
  address_ = *address;
}

std::map<std::string, std::string> AccessibilityBus::environment() const {
  // Clients are sent to this session bus, with an empty AT_SPI_BUS_ADDRESS and Qt accessibility
  // always on.
  return {{"DBUS_SESSION_BUS_ADDRESS", address_},
          {"AT_SPI_BUS_ADDRESS", ""},
          {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};
}

std::vector<Accessible> AccessibilityBus::tree(const std::string& app) const {
  auto env = environment();
  env["DISPLAY"] = display_;
  auto run = runProgram({QZ_ATSPI_WALK, "tree", app}, env);
  std::vector<Accessible> found;
  // The walker's word for an application that is not there (yet).
  constexpr int kNoApplication = 3;
  // Exit code 3 gives an empty tree instead of a failure, so callers can keep polling for an app
  // still starting.
  if (run.exitCode == kNoApplication) return found;
  EXPECT_EQ(run.exitCode, 0) << "the AT-SPI walker failed: " << run.err;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) found.push_back(parsed(line));
  return found;
}

std::vector<Accessible> AccessibilityBus::treeWith(const std::string& app, const std::string& role,
                                                   const std::string& name, std::chrono::milliseconds limit) const {
  std::vector<Accessible> last;
  // Polls the tree until an entry with this role and name appears or the limit passes; last keeps
  // the most recent tree either way.
  waitFor([&] { return find(last = tree(app), role, name) != nullptr; }, limit);
  return last;
}

std::unique_ptr<BackgroundProcess> AccessibilityBus::listenToNames(const std::string& app) const {
  auto env = environment();
  env["DISPLAY"] = display_;
  auto listener = std::make_unique<BackgroundProcess>(std::vector<std::string>{QZ_ATSPI_WALK, "listen", app}, env,
                                                      folder_ / "atspi-listen.err");
  // Waits up to a minute for the listener's "listening" line, so the caller only goes on once it
  // reports ready.
  EXPECT_EQ(listener->readLine(std::chrono::minutes(1)), std::optional<std::string>("listening"))
      << readFile(folder_ / "atspi-listen.err");
  return listener;
}

const Accessible* find(const std::vector<Accessible>& tree, const std::string& role, const std::string& name) {
  auto it = std::find_if(tree.begin(), tree.end(),
                         [&](const Accessible& a) { return a.role == role && a.name == name; });
  // The pointer is to the first match inside tree, valid only while that vector lives unchanged.
  return it == tree.end() ? nullptr : &*it;
}

}  // namespace testing_support

// Whole runs of the built QZ3317VT_PSM in "STM" mode on the desktop host
// under a Wayland compositor of the test's own (headless Weston), with no
// notification area: the window shows, takes real keys through the
// compositor's seat and ends. What Wayland does not let a client do (place
// its own window, stay on top, take the keyboard) and the missing tray
// leave standard error empty.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "profile/profile.h"
#include "tests/support/process.h"
#include "tests/support/temp_root.h"
#include "tests/support/wayland_compositor.h"
#include "tests/support/x_display.h"

namespace {

using testing_support::BackgroundProcess;
using testing_support::readFile;
using testing_support::waitFor;

constexpr const char* kCaption = "QZ3317VT打印机状态监视";

std::string linesNotStartingWith(const std::string& text, const std::string& prefix) {
  std::string kept;
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    auto line = text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
    if (!line.starts_with(prefix)) kept += line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return kept;
}

class WaylandStatusWindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(compositor_.started()) << "weston did not start (is the weston package installed?) "
                                       << readFile(root.path() / "weston.err") << compositor_.log();
    set("DRVSPA", "zPort", "USB001");
  }

  // With `withBus`, a session bus of the test's own where no tray host and
  // no notification service run; else none at all.
  void startMonitor(bool withBus) {
    auto env = compositor_.clientEnvironment();
    env.insert({{"QZ3317VT_ROOT", root.path().string()},
                {"QZ3317VT_USB", "sim"},
                {"QZ3317VT_UI", "desktop"},
                {"LSAN_OPTIONS", "suppressions=" QZ_TOOLKIT_LEAKS ":print_suppressions=0"}});
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (root.path() / "nobus").string();
    if (withBus) {
      bus_ = std::make_unique<BackgroundProcess>(
          std::vector<std::string>{testing_support::toolPath("dbus-daemon"), "--session", "--nofork",
                                   "--print-address", "--address=unix:path=" + (root.path() / "bus").string()},
          std::map<std::string, std::string>{}, root.path() / "bus.err");
      auto address = bus_->readLine(std::chrono::seconds(30));
      ASSERT_TRUE(address && !address->empty()) << "dbus-daemon did not start " << readFile(root.path() / "bus.err");
      env["DBUS_SESSION_BUS_ADDRESS"] = *address;
    }
    monitor_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{QZ_MONITOR, "STM"}, env,
                                                   root.path() / "monitor.err");
  }

  void showsWithTheKeyboard() {
    // A program under the sanitizers on a busy machine may take a while.
    ASSERT_TRUE(compositor_.waitForFocus(kCaption))
        << "the status window did not come with the keyboard; the monitor said: " << monitorSaid()
        << "; the compositor: " << compositor_.log();
  }

  // The monitor's exit code once its window went and it ended, -2 if it
  // did not.
  int ended() {
    if (!compositor_.waitForFocus("")) return -2;
    return monitor_->wait(std::chrono::minutes(1)).value_or(-2);
  }

  std::string monitorSaid() const { return readFile(root.path() / "monitor.err"); }
  // What the toolkit and the compositor said: every line on standard error
  // that is not one of the monitor's own (such as "no printer found" here,
  // where no printer runs).
  std::string othersSaid() const { return linesNotStartingWith(monitorSaid(), "QZ3317VT_PSM: "); }
  testing_support::WaylandCompositor& compositor() { return compositor_; }

  void set(const char* section, const char* key, const std::string& value) {
    platform::profile::writeString(root.exchangeFile(), section, key, value);
  }
  std::string key(const char* section, const char* name) const {
    return platform::profile::getString(root.exchangeFile(), section, name, "<none>", 64);
  }
  void jam() {
    set("DRVSPA", "Printing", "1");
    set("DRVMSG", "msgCode", "44114");
  }
  void ready() {
    set("DRVSPA", "Printing", "0");
    set("DRVMSG", "msgCode", "10001");
  }

  testing_support::TempRoot root;

 private:
  testing_support::WaylandCompositor compositor_{root.path()};
  std::unique_ptr<BackgroundProcess> bus_;
  std::unique_ptr<BackgroundProcess> monitor_;
};

TEST_F(WaylandStatusWindowRun, AJamShowsTheWindowItsCancelKeyAnswersTheDriverAndEscEndsTheMonitor) {
  jam();
  startMonitor(false);
  showsWithTheKeyboard();
  EXPECT_EQ(compositor().focusedAppId(), "QZ3317VT_PSM") << "the name of its desktop entry";

  // "取消打印&l": its access key, the window's own keyboard path. Qt takes
  // the window for active a moment after the compositor gave it the
  // keyboard, and only then is the key a shortcut: the test types it again
  // until the answer comes, as a user would.
  auto answered = [&] { return key("DRVMSG", "msgResult") == "68"; };
  bool cancelled = waitFor([&] {
    EXPECT_TRUE(compositor().press({"alt+l"}));
    return waitFor(answered, std::chrono::milliseconds(500));
  });
  EXPECT_TRUE(cancelled) << "the cancel button's answer; msgResult is " << key("DRVMSG", "msgResult");
  EXPECT_TRUE(waitFor([&] { return key("DRVMSG", "msgRun") == "0"; })) << "written after the answer";

  ASSERT_TRUE(compositor().press({"Escape"}));
  EXPECT_EQ(ended(), 0) << monitorSaid();
  EXPECT_EQ(key("DRVMSG", "msgWorking"), "0");
  // Staying on top, which a jam asks for and the answer gives up, is no
  // reason to unmap the window and map it anew.
  EXPECT_EQ(compositor().focusHistory(), (std::vector<std::string>{kCaption, ""}))
      << "one window, shown once and gone once";
  EXPECT_EQ(othersSaid(), "") << "a compositor's refusals are no errors";
}

TEST_F(WaylandStatusWindowRun, WithoutATrayHostAReadyStatusPutsTheWindowAwayAndTheNextJamBringsItBack) {
  jam();
  startMonitor(true);
  showsWithTheKeyboard();

  ready();
  ASSERT_TRUE(compositor().waitForFocus("")) << "a ready status puts the window away (minimised: no icon "
                                                "could bring a hidden one back)";
  jam();
  showsWithTheKeyboard();
  ASSERT_TRUE(compositor().press({"Escape"}));
  EXPECT_EQ(ended(), 0) << monitorSaid();
  EXPECT_EQ(othersSaid(), "") << "a missing tray host and a compositor's refusals are no errors";
}

}  // namespace

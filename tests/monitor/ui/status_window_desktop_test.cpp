// Whole runs of the built QZ3317VT_PSM in "STM" mode on the desktop host,
// on an X server of the test's own, with and without a notification area
// (the trayer panel, or a StatusNotifierItem panel of the test's own on a
// session bus of its own) and a window manager (openbox). The test plays the
// user with xdotool and reads the windows with xwininfo and xprop.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include <signal.h>

#include "profile/profile.h"
#include "tests/support/accessibility.h"
#include "tests/support/process.h"
#include "tests/support/temp_root.h"
#include "tests/support/x_display.h"
#include "text/codepage.h"

namespace {

using testing_support::BackgroundProcess;
using testing_support::runProgram;
using testing_support::toolPath;
using testing_support::waitFor;

constexpr const char* kCaption = "QZ3317VT打印机状态监视";

class DesktopStatusWindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.started()) << "Xvfb did not start (is the xvfb package installed?)";
    set("DRVSPA", "zPort", "USB001");
    set("DRVSPA", "Printing", "0");
    set("DRVMSG", "msgCode", "10001");
  }

  void startTrayHost() {
    tray_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{toolPath("trayer"), "--edge", "bottom", "--align", "right", "--widthtype",
                                 "pixel", "--width", "100", "--heighttype", "pixel", "--height", "32"},
        std::map<std::string, std::string>{{"DISPLAY", display_.name()}}, root.path() / "trayer.err");
    ASSERT_TRUE(waitFor([&] { return !x({"xdotool", "search", "--name", "^panel$"}).empty(); }))
        << "the tray host did not come up";
  }

  // A session bus of the test's own, and on it a notification server that
  // says "ready" once it owns the service's name when `withServer`.
  void startSessionBus(bool withServer) {
    bus_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{toolPath("dbus-daemon"), "--session", "--nofork", "--print-address",
                                 "--address=unix:path=" + (root.path() / "bus").string()},
        std::map<std::string, std::string>{}, root.path() / "bus.err");
    auto address = bus_->readLine(std::chrono::seconds(30));
    ASSERT_TRUE(address && !address->empty()) << "dbus-daemon did not start (is the dbus-daemon package installed?) "
                                              << testing_support::readFile(root.path() / "bus.err");
    busAddress_ = *address;
    if (!withServer) return;
    notifications_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{QZ_NOTIFICATION_SERVER},
        std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", busAddress_}}, root.path() / "server.err");
    ASSERT_EQ(notifications_->readLine(std::chrono::seconds(30)), std::optional<std::string>("ready"))
        << testing_support::readFile(root.path() / "server.err");
  }
  // A StatusNotifierItem panel on the session bus (startSessionBus first).
  void startStatusNotifierPanel() {
    panel_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{QZ_STATUS_NOTIFIER_PANEL},
        std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", busAddress_}}, root.path() / "panel.err");
    ASSERT_EQ(panel_->readLine(std::chrono::seconds(30)), std::optional<std::string>("ready"))
        << testing_support::readFile(root.path() / "panel.err");
  }
  // Gives the panel `input`; its next line.
  std::optional<std::string> askPanel(const std::string& input) {
    if (!input.empty() && !panel_->writeInput(input + "\n")) return std::nullopt;
    return panel_->readLine(std::chrono::minutes(1));
  }
  // The notification server's next line that starts with `word`.
  std::optional<std::string> nextServerLine(const std::string& word) {
    while (auto line = notifications_->readLine(std::chrono::minutes(1)))
      if (line->rfind(word, 0) == 0) return line;
    return std::nullopt;
  }
  BackgroundProcess& notificationServer() { return *notifications_; }

  // A screen reader's view: a session bus with the accessibility bus (the
  // monitor then runs on it), and the printer's texts of a paper jam and
  // an open cover.
  void startScreenReader() {
    reader_ = std::make_unique<testing_support::AccessibilityBus>(root.path(), display_.name());
    ASSERT_TRUE(reader_->started());
    testing_support::writeFile(root.resourceFile(), platform::text::utf8ToAnsi(
        "[FW_MSG]\nV_JAM_TRAY1=卡纸\nV_JAM_TRAY1c2=代码 %s\nV_JAM_TRAY1i1=取出卡纸\nV_JAM_TRAY1i2=关闭前盖\n"
        "V_COVER_OPEN=前盖打开\nV_COVER_OPENc2=代码 %s\nV_COVER_OPENi1=关闭前盖\n"));
  }
  const testing_support::AccessibilityBus& reader() const { return *reader_; }

  void startMonitor() {
    std::map<std::string, std::string> env{{"QZ3317VT_ROOT", root.path().string()},
                                           {"QZ3317VT_USB", "sim"},
                                           {"QZ3317VT_UI", "desktop"},
                                           {"DISPLAY", display_.name()},
                                           {"XDG_RUNTIME_DIR", root.path().string()},
                                           {"LSAN_OPTIONS", "suppressions=" QZ_TOOLKIT_LEAKS}};
    // Without a bus of its own the monitor finds none, not the machine's.
    env["DBUS_SESSION_BUS_ADDRESS"] = busAddress_.empty() ? "unix:path=" + (root.path() / "nobus").string() : busAddress_;
    if (reader_) env.merge(reader_->environment()), env["DBUS_SESSION_BUS_ADDRESS"] = reader_->environment()["DBUS_SESSION_BUS_ADDRESS"];
    monitor_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{QZ_MONITOR, "STM"}, env,
                                                   root.path() / "monitor.err");
    // A program under the sanitizers on a busy machine may take a while.
    ASSERT_TRUE(waitFor([&] { return !window().empty(); }, std::chrono::minutes(1)))
        << "no status window appeared; the monitor said: " << testing_support::readFile(root.path() / "monitor.err")
        << "; the windows: " << x({"xdotool", "search", "--name", "."});
  }

  std::string x(std::vector<std::string> argv) const { return display_.x(std::move(argv)); }
  testing_support::XDisplay& display() { return display_; }
  bool running() const { return ::kill(monitor_->pid(), 0) == 0 && !window().empty(); }
  std::string window() const { return display_.window(kCaption); }
  // Both ask about a window by its id only: without one, xwininfo and xprop
  // would wait for the user to click a window.
  bool mapped() const {
    auto id = window();
    return !id.empty() &&
           x({"xwininfo", "-id", id}).find("Map State: IsViewable") != std::string::npos;
  }
  std::string netState() const {
    auto id = window();
    return id.empty() ? "" : x({"xprop", "-id", id, "_NET_WM_STATE"});
  }
  // Centre of the monitor's icon inside the tray host's panel, in screen
  // pixels; empty when the panel holds none.
  std::optional<std::pair<int, int>> trayIcon() const {
    static const std::regex line(R"re(\("QZ3317VT_PSM" "QZ3317VT_PSM"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(\d+)\+(\d+))re");
    auto panel = x({"xdotool", "search", "--name", "^panel$"});
    if (panel.empty()) return std::nullopt;
    auto tree = x({"xwininfo", "-tree", "-id", panel.substr(0, panel.find('\n'))});
    std::smatch m;
    if (!std::regex_search(tree, m, line)) return std::nullopt;
    return std::pair{std::stoi(m[3]) + std::stoi(m[1]) / 2, std::stoi(m[4]) + std::stoi(m[2]) / 2};
  }
  void pressEsc() {
    EXPECT_TRUE(display_.press(window(), {"Escape"})) << "the window does not take the focus";
  }
  // The monitor's exit code once it ended by itself, -2 if it did not.
  int ended() {
    bool gone = waitFor([&] { return x({"xdotool", "search", "--name", kCaption}).empty(); });
    return gone ? monitor_->wait() : -2;
  }

  void set(const char* section, const char* key, const std::string& value) {
    platform::profile::writeString(root.exchangeFile(), section, key, value);
  }
  std::string key(const char* section, const char* name) const {
    return platform::profile::getString(root.exchangeFile(), section, name, "<none>", 64);
  }
  std::string winIni(const char* name) const {
    return platform::profile::getString(root.winIni(), "DRVSTM", name, "<none>", 64);
  }
  void sendSignal(int signal) { ::kill(monitor_->pid(), signal); }

  testing_support::TempRoot root;

 private:
  testing_support::XDisplay display_{root.path() / "xvfb.err"};
  std::unique_ptr<BackgroundProcess> bus_;
  std::unique_ptr<BackgroundProcess> notifications_;
  std::unique_ptr<BackgroundProcess> panel_;
  std::unique_ptr<testing_support::AccessibilityBus> reader_;
  std::string busAddress_;
  std::unique_ptr<BackgroundProcess> tray_;
  std::unique_ptr<BackgroundProcess> monitor_;
};

TEST_F(DesktopStatusWindowRun, AJamIsNotifiedWithItsActionsAndTheCancelActionAnswersAsTheCancelButton) {
  startSessionBus(true);
  startTrayHost();
  startMonitor();
  ASSERT_TRUE(waitFor([&] { return !mapped(); })) << "a ready status hides the window at the first tick";

  set("DRVSPA", "Printing", "1");
  set("DRVMSG", "msgCode", "44114");
  auto shown = nextServerLine("notify ");
  ASSERT_TRUE(shown) << testing_support::readFile(root.path() / "monitor.err");
  // notify ID REPLACES URGENCY SUMMARY|BODY|ACTIONS: a new one, critical.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(*shown, m, std::regex(R"(notify (\d+) 0 2 [^|]*\|[^|]*\|(.*))"))) << *shown;
  EXPECT_EQ(m[2].str(), "1424=继续打印,1426=取消打印");
  EXPECT_TRUE(waitFor([&] { return mapped(); })) << "the window pops up as well";

  ASSERT_TRUE(notificationServer().writeInput("invoke " + m[1].str() + " 1426\n"));
  EXPECT_TRUE(waitFor([&] { return key("DRVMSG", "msgResult") == "68"; }))
      << "the cancel button's answer; msgResult is " << key("DRVMSG", "msgResult");
  EXPECT_TRUE(waitFor([&] { return key("DRVMSG", "msgRun") == "0"; })) << "written after the answer";

  set("DRVSPA", "Printing", "0");
  set("DRVMSG", "msgCode", "10001");
  EXPECT_EQ(nextServerLine("close "), std::optional<std::string>("close " + m[1].str()))
      << "a ready printer withdraws the notification";
  EXPECT_TRUE(running());
}

TEST_F(DesktopStatusWindowRun, WithoutANotificationServiceAJamStillPopsUpAndTheMonitorRunsOn) {
  startSessionBus(false);
  startTrayHost();
  startMonitor();
  ASSERT_TRUE(waitFor([&] { return !mapped(); }));
  set("DRVSPA", "Printing", "1");
  set("DRVMSG", "msgCode", "44114");
  ASSERT_TRUE(waitFor([&] { return mapped(); })) << "a paper jam pops the window up";
  set("DRVMSG", "msgCode", "10001");
  EXPECT_TRUE(waitFor([&] { return !mapped(); }));
  EXPECT_TRUE(running());
  EXPECT_EQ(testing_support::readFile(root.path() / "monitor.err").find("DBus"), std::string::npos)
      << testing_support::readFile(root.path() / "monitor.err");
}

TEST_F(DesktopStatusWindowRun, TrayIconDoubleClickBringsTheHiddenWindowBackAndEscEndsTheMonitor) {
  startTrayHost();
  startMonitor();
  std::optional<std::pair<int, int>> icon;
  ASSERT_TRUE(waitFor([&] { return (icon = trayIcon()).has_value(); }))
      << "the monitor's icon is not in the notification area";
  EXPECT_TRUE(waitFor([&] { return !mapped(); })) << "a ready status hides the window at the first tick";

  x({"xdotool", "mousemove", std::to_string(icon->first), std::to_string(icon->second)});
  x({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
  ASSERT_TRUE(waitFor([&] { return mapped(); })) << "the double click shows the window";
  EXPECT_TRUE(waitFor([&] { return display().focusedWindow() == window(); }))
      << "opened by the user, it takes the keyboard";
  EXPECT_EQ(key("DRVMSG", "msgWorking"), "1");

  pressEsc();
  EXPECT_EQ(ended(), 0);
  EXPECT_EQ(key("DRVMSG", "msgResult"), "0");
  EXPECT_EQ(key("DRVMSG", "msgRun"), "0");
  EXPECT_EQ(key("DRVMSG", "msgWorking"), "0");
}

// A panel that speaks StatusNotifierItem (no X notification area here):
// its left click opens the window, and it shows the icon's menu from D-Bus.
TEST_F(DesktopStatusWindowRun, AStatusNotifierPanelsClickOpensTheWindowAndItsExportedMenuExits) {
  startSessionBus(false);
  startStatusNotifierPanel();
  startMonitor();
  auto item = askPanel("");
  ASSERT_TRUE(item && item->starts_with("item ")) << "the monitor did not register its icon: " << item.value_or("");
  EXPECT_TRUE(waitFor([&] { return !mapped(); })) << "with its icon on the panel a ready status hides the window";

  EXPECT_EQ(askPanel("activate"), std::optional<std::string>("done"));
  ASSERT_TRUE(waitFor([&] { return mapped(); })) << "a click on the panel's item shows the window";
  EXPECT_EQ(key("DRVMSG", "msgWorking"), "1");

  EXPECT_EQ(askPanel("menu"), std::optional<std::string>("menu 打开|退出"));
  EXPECT_EQ(winIni("StmInUse"), "1");
  EXPECT_EQ(askPanel("click 退出"), std::optional<std::string>("done"));
  EXPECT_EQ(ended(), 0);
  EXPECT_EQ(winIni("StmInUse"), "0");
  EXPECT_EQ(key("DRVMSG", "msgResult"), "<none>") << "the tray's exit makes no answer up";
}

TEST_F(DesktopStatusWindowRun, AScreenReaderReadsTheJamAndHearsTheTitleAndInformationChange) {
  using testing_support::find;
  startScreenReader();
  startMonitor();
  set("DRVSPA", "Printing", "1");
  set("DRVMSG", "msgCode", "44114");
  ASSERT_TRUE(waitFor([&] { return mapped(); })) << "a paper jam pops the window up";
  reader().treeWith("QZ3317VT_PSM", "label", "卡纸\n代码 44114");
  // The picture's name may reach the reader a moment after the texts.
  auto tree = reader().treeWith("QZ3317VT_PSM", "image", "错误");
  ASSERT_NE(find(tree, "dialog", kCaption), nullptr) << "no dialog among " << tree.size();
  EXPECT_NE(find(tree, "label", "卡纸\n代码 44114"), nullptr);
  EXPECT_NE(find(tree, "label", "取出卡纸\n关闭前盖\n"), nullptr);
  EXPECT_NE(find(tree, "image", "错误"), nullptr) << "the red picture of an error";
  // The buttons a jam shows, by their texts without the access keys.
  std::vector<std::string> buttons;
  for (const auto& a : tree)
    if (a.role == "push button" && a.has("showing")) buttons.push_back(a.name);
  EXPECT_EQ(buttons, (std::vector<std::string>{"继续打印", "取消打印"}));
  // Nothing that shows is an unnamed filler.
  for (const auto& a : tree) {
    if (a.depth != 2 || !a.has("showing")) continue;
    EXPECT_NE(a.role, "filler") << a.name;
    EXPECT_FALSE(a.name.empty()) << a.role;
  }

  auto names = reader().listenToNames("QZ3317VT_PSM");
  set("DRVMSG", "msgCode", "40021");
  std::set<std::string> heard;
  auto hear = [&](const std::string& line) {
    while (!heard.count(line)) {
      auto next = names->readLine(std::chrono::minutes(1));
      if (!next) return false;
      heard.insert(*next);
    }
    return true;
  };
  EXPECT_TRUE(hear("label\t前盖打开\\n代码 40021")) << "the new title is announced";
  EXPECT_TRUE(hear("label\t关闭前盖\\n")) << "the new information is announced";
  pressEsc();
  EXPECT_EQ(ended(), 0);
}

TEST_F(DesktopStatusWindowRun, ANotificationAreaThatComesLaterGetsTheIconAndOnlyThenTheWindowHides) {
  startMonitor();
  ASSERT_TRUE(waitFor([&] { return netState().find("_NET_WM_STATE_HIDDEN") != std::string::npos; }))
      << "without a notification area a ready status minimises the window";
  EXPECT_TRUE(mapped()) << "it stays on the task bar";
  startTrayHost();
  std::optional<std::pair<int, int>> icon;
  ASSERT_TRUE(waitFor([&] { return (icon = trayIcon()).has_value(); }))
      << "the icon comes once the notification area is there";
  EXPECT_TRUE(waitFor([&] { return !mapped(); })) << "now the icon brings it back, a ready status hides it";

  x({"xdotool", "mousemove", std::to_string(icon->first), std::to_string(icon->second)});
  x({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
  EXPECT_TRUE(waitFor([&] { return mapped(); })) << "the double click shows the window";
}

TEST_F(DesktopStatusWindowRun, WithoutANotificationAreaAWindowTheUserRestoredStaysUntilTheUserClosesIt) {
  ASSERT_TRUE(display().startWindowManager(root.path()));
  startMonitor();
  ASSERT_TRUE(waitFor([&] { return !mapped(); })) << "a ready status minimises the window (iconic)";
  // The user brings it back from the task bar; the task bar asks the
  // window manager to activate it.
  x({"xdotool", "windowactivate", window()});
  ASSERT_TRUE(waitFor([&] { return mapped(); }));
  // Three ticks on; before, the next tick minimised it again.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3200);
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_TRUE(mapped()) << "the window went away without the user";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The title bar's close hides it: minimised again.
  EXPECT_TRUE(display().press(window(), {"alt+F4"}));
  EXPECT_TRUE(waitFor([&] { return !mapped(); }));
  EXPECT_EQ(key("DRVMSG", "msgWorking"), "0");
  EXPECT_TRUE(running());
}

TEST_F(DesktopStatusWindowRun, APopUpLeavesTheKeyboardWithTheProgramTheUserTypesInAndStaysOnTop) {
  ASSERT_TRUE(display().startWindowManager(root.path()));
  auto holder = display().startFocusHolder(root.path() / "xev.out");
  ASSERT_FALSE(holder.empty()) << "the focus holder did not come: "
                               << testing_support::readFile(root.path() / "xev.out") << "; focus on "
                               << display().focusedWindow() << "; windows "
                               << x({"xdotool", "search", "--name", "focus-holder"});
  auto focusMoves = [&] {
    return waitFor([&] { return display().focusedWindow() != holder; }, std::chrono::seconds(1));
  };
  startMonitor();
  EXPECT_FALSE(focusMoves()) << "the window the monitor starts with took the focus: "
                             << display().focusedWindow() << " has it, not " << holder;
  ASSERT_TRUE(waitFor([&] { return !mapped(); })) << "a ready status hides the window at the first tick";

  set("DRVSPA", "Printing", "1");
  set("DRVMSG", "msgCode", "44114");
  ASSERT_TRUE(waitFor([&] { return mapped(); })) << "a paper jam pops the window up";
  EXPECT_NE(netState().find("_NET_WM_STATE_ABOVE"), std::string::npos) << netState();
  EXPECT_FALSE(focusMoves()) << "the pop-up took the focus";
  // An Esc typed for the other program stays there.
  x({"xdotool", "key", "Escape"});
  EXPECT_FALSE(waitFor([&] { return key("DRVMSG", "msgResult") != "<none>"; }, std::chrono::seconds(2)));
  EXPECT_TRUE(running());
}

TEST_F(DesktopStatusWindowRun, TheWindowCarriesTheProgramsClassThatItsDesktopEntryNames) {
  startMonitor();
  EXPECT_EQ(display().windowClass(window()), (std::vector<std::string>{"QZ3317VT_PSM", "QZ3317VT_PSM"}));
  EXPECT_EQ(testing_support::startupWmClass(QZ_DESKTOP_ENTRY), "QZ3317VT_PSM");
}

TEST_F(DesktopStatusWindowRun, WithoutANotificationAreaTheHiddenWindowGoesToTheTaskBarInstead) {
  startMonitor();
  // The window asks to be minimised (the state a window manager iconifies)
  // and stays mapped, where with an icon it would be unmapped.
  EXPECT_TRUE(waitFor([&] { return netState().find("_NET_WM_STATE_HIDDEN") != std::string::npos; }))
      << netState();
  EXPECT_TRUE(mapped());

  pressEsc();
  EXPECT_EQ(ended(), 0);
  EXPECT_EQ(key("DRVMSG", "msgResult"), "0");
  EXPECT_EQ(key("DRVMSG", "msgWorking"), "0");
}

TEST_F(DesktopStatusWindowRun, SigtermEndsTheMonitorTakesItsIconAwayAndClearsTheFlags) {
  startTrayHost();
  startMonitor();
  ASSERT_TRUE(waitFor([&] { return trayIcon().has_value(); }))
      << "the monitor's icon is not in the notification area";
  EXPECT_EQ(winIni("StmInUse"), "1");

  sendSignal(SIGTERM);
  EXPECT_EQ(ended(), 0);
  EXPECT_FALSE(trayIcon().has_value()) << "the icon went with the monitor";
  EXPECT_EQ(winIni("StmInUse"), "0");
  EXPECT_EQ(winIni("PgmCode"), "0");
  EXPECT_EQ(key("DRVMSG", "msgResult"), "<none>") << "no answer is made up for the driver";
}

}  // namespace

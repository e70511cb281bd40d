// The built lan_setter without arguments under a Wayland compositor of the
// test's own (headless Weston), against the simulated printer on the
// simulated USB bus: the dialog shows, a find with real keys through the
// compositor's seat brings its box, Enter closes the box and Esc ends the
// dialog; nothing on standard error.
#include <gtest/gtest.h>

#include "tests/support/printer_process.h"
#include "tests/support/process.h"
#include "tests/support/wayland_compositor.h"

namespace {

constexpr const char* kCaption = "QZ3317VT网络打印机参数设置";

TEST(LanSetterWayland, TheDialogShowsFindsWithRealKeysAndEscEndsIt) {
  testing_support::PrinterProcess printer;
  ASSERT_TRUE(printer.start());
  testing_support::WaylandCompositor compositor(printer.root());
  ASSERT_TRUE(compositor.started()) << "weston did not start (is the weston package installed?) "
                                    << testing_support::readFile(printer.root() / "weston.err") << compositor.log();
  // A Wayland session as a desktop starts it: WAYLAND_DISPLAY alone brings
  // the dialog there, whatever else the session type says.
  auto env = compositor.clientEnvironment();
  env.erase("QT_QPA_PLATFORM");
  env["XDG_SESSION_TYPE"] = "x11";
  env.insert({{"QZ3317VT_ROOT", printer.root().string()},
              {"QZ3317VT_USB", "sim"},
              {"QZ3317VT_UI", ""},
              {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (printer.root() / "nobus").string()},
              {"LSAN_OPTIONS", "suppressions=" QZ_TOOLKIT_LEAKS ":print_suppressions=0"}});
  auto said = [&] { return testing_support::readFile(printer.root() / "lan_setter.err"); };
  testing_support::BackgroundProcess setup({QZ_LAN_SETTER}, env, printer.root() / "lan_setter.err");
  // A program under the sanitizers on a busy machine may take a while.
  ASSERT_TRUE(compositor.waitForFocus(kCaption)) << "no setup dialog with the keyboard; lan_setter said: " << said()
                                                 << "; the compositor: " << compositor.log();

  EXPECT_EQ(compositor.focusedAppId(), "lan_setter") << "the name of its desktop entry";

  // From the first tab stop, 关闭: Tab to 查找设备 and press it; the
  // printer on USB answers, and a box says no network driver is installed.
  ASSERT_TRUE(compositor.press({"Tab", "space"}));
  ASSERT_TRUE(compositor.waitForFocus("WARNING")) << "no box after the find; lan_setter said: " << said();
  EXPECT_EQ(printer.requestLog(), (std::vector<std::string>{"CheckIP;", "CheckMAC;"}));
  ASSERT_TRUE(compositor.press({"Return"}));
  ASSERT_TRUE(compositor.waitForFocus(kCaption)) << "the box went and the dialog has the keyboard again";

  ASSERT_TRUE(compositor.press({"Escape"}));
  ASSERT_TRUE(compositor.waitForFocus("")) << "the dialog went";
  EXPECT_EQ(setup.wait(std::chrono::minutes(1)), std::optional<int>(0));
  EXPECT_EQ(said(), "") << "a compositor's refusals are no errors";
}

}  // namespace

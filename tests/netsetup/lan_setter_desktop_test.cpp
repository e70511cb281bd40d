// The built lan_setter without arguments on an X server of the test's own,
// with no host chosen: the display brings the desktop host. The test plays
// the user with the keyboard (real key events through xdotool) against the
// simulated printer on the simulated USB bus: a find, its box, an address
// typed over the one found, the save, and the keys that end the dialog. On
// TCP, a loopback peer of the test's own holds its reply while the test
// presses keys that the busy dialog must drop.
#include <algorithm>

#include <gtest/gtest.h>

#include "profile/profile.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/printer_process.h"
#include "tests/support/process.h"
#include "tests/support/x_display.h"

namespace {

using testing_support::waitFor;

constexpr const char* kCaption = "^QZ3317VT网络打印机参数设置$";

class LanSetterDesktop : public ::testing::Test {
 protected:
  void SetUp() override { open(""); }

  // Starts the printer on `scenario`, then the dialog.
  void open(const std::string& scenario) {
    ASSERT_TRUE(printer.start(scenario));
    ASSERT_TRUE(display.started()) << "Xvfb did not start (is the xvfb package installed?)";
    setup = std::make_unique<testing_support::BackgroundProcess>(
        std::vector<std::string>{QZ_LAN_SETTER},
        std::map<std::string, std::string>{{"QZ3317VT_ROOT", printer.root().string()},
                                           {"QZ3317VT_USB", "sim"},
                                           {"QZ3317VT_NET", "loopback-only"},
                                           {"QZ3317VT_UI", ""},
                                           {"DISPLAY", display.name()},
                                           {"XDG_RUNTIME_DIR", printer.root().string()},
                                           {"LSAN_OPTIONS", "suppressions=" QZ_TOOLKIT_LEAKS}},
        printer.root() / "lan_setter.err");
    // A program under the sanitizers on a busy machine may take a while.
    ASSERT_TRUE(waitFor([&] { return !dialog().empty(); }, std::chrono::minutes(1)))
        << "no setup dialog appeared; lan_setter said: " << testing_support::readFile(printer.root() / "lan_setter.err")
        << "; the windows: " << display.x({"xdotool", "search", "--name", "."});
  }

  std::string dialog() const { return display.window(kCaption, true); }
  std::string box() const { return display.window("^WARNING$", true); }

  // From the first tab stop, 关闭: Tab to 查找设备 and press it; the printer
  // on USB answers, and a box says that no network driver is installed.
  void find() {
    ASSERT_TRUE(display.press(dialog(), {"Tab", "space"}));
    ASSERT_TRUE(waitFor([&] { return !box().empty(); })) << "no box after the find";
    EXPECT_EQ(printer.requestLog(), (std::vector<std::string>{"CheckIP;", "CheckMAC;"}));
    ASSERT_TRUE(display.press(box(), {"Return"}));
    ASSERT_TRUE(waitFor([&] { return box().empty(); }));
  }

  int ended() {
    bool gone = waitFor([&] { return dialog().empty(); });
    return gone ? setup->wait() : -2;
  }

  testing_support::PrinterProcess printer;
  testing_support::XDisplay display{printer.root() / "xvfb.err"};
  std::unique_ptr<testing_support::BackgroundProcess> setup;
};

TEST_F(LanSetterDesktop, FindShowsItsBoxOnTheDisplayAndEscEndsTheDialog) {
  find();
  ASSERT_TRUE(display.press(dialog(), {"Escape"}));
  EXPECT_EQ(ended(), 0);
}

TEST_F(LanSetterDesktop, AnAddressTypedWithRealKeysIsSavedAsTyped) {
  find();
  // The focus went back to 查找设备; the next tab stops are 保存网络参数设置
  // and the IP field, whose first octet Tab selects. Over the printer's
  // 127.0.0.2 (mask 255.0.0.0, gateway 127.0.0.1):
  // three digits move on and the dot after them is swallowed, a dot after
  // "1" moves on; Backspace at the start of the last octet goes back into
  // the third, Left and Right cross the dots; "453" stops at "45" as typed.
  std::vector<std::string> keys{"Tab", "Tab"};
  for (const char* key : {"1", "2", "7", "period", "1", "6", "8", "period", "1", "period", "1", "2", "3",
                          "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "7", "Right",
                          "4", "5", "Left", "Left", "Left", "BackSpace", "1", "Right", "Right", "Right", "3"})
    keys.push_back(key);
  // Back to the field's first octet and on to 保存网络参数设置, and press it.
  for (const char* key : {"shift+Tab", "shift+Tab", "space"}) keys.push_back(key);
  ASSERT_TRUE(display.press(dialog(), keys));
  auto saved = [&] {
    return platform::profile::getString(printer.tempRoot().winIni(), "DRVSTM_QZ3317VT",
                                        "PrintPortInUse", "", 32);
  };
  ASSERT_TRUE(waitFor([&] { return !saved().empty(); }))
      << "no save; a box shows: " << !box().empty();
  EXPECT_EQ(saved(), "127.168.1.45");
  // The check after the save says in a box what the printer reports now.
  ASSERT_TRUE(waitFor([&] { return !box().empty(); })) << "no box after the save";
  ASSERT_TRUE(display.press(box(), {"Return"}));
  ASSERT_TRUE(waitFor([&] { return box().empty(); }));
  auto log = printer.requestLog();
  // The log writes bytes that are no text as \xHH: 127, 168, 1, '-' (45).
  auto set = std::find_if(log.begin(), log.end(), [](const std::string& line) { return line.starts_with("SetIP="); });
  ASSERT_NE(set, log.end()) << "no SetIP= among " << log.size() << " requests";
  EXPECT_TRUE(set->starts_with(R"(SetIP=\x7f\xa8\x01-)")) << *set;
  ASSERT_TRUE(display.press(dialog(), {"Escape"}));
  EXPECT_EQ(ended(), 0);
}

TEST_F(LanSetterDesktop, EnterInTheAddressFieldGivesTheHiddenDefaultButtonsCommandThatEndsTheDialog) {
  find();
  ASSERT_TRUE(display.press(dialog(), {"Tab", "Tab", "Return"}));
  EXPECT_EQ(ended(), 0);
  EXPECT_EQ(printer.requestLog(), (std::vector<std::string>{"CheckIP;", "CheckMAC;"})) << "nothing saved";
}

TEST_F(LanSetterDesktop, TheWindowCarriesTheProgramsClassThatItsDesktopEntryNames) {
  auto wmClass = display.windowClass(dialog());
  EXPECT_EQ(wmClass, (std::vector<std::string>{"lan_setter", "lan_setter"}));
  EXPECT_EQ(testing_support::startupWmClass(QZ_DESKTOP_ENTRY), "lan_setter");
  ASSERT_TRUE(display.press(dialog(), {"Escape"}));
  EXPECT_EQ(ended(), 0);
}

// Nothing on the bus; the local driver IP is a loopback peer of the test's
// own that answers the first find's CheckIP only when the test lets it.
class LanSetterDesktopOnTcp : public LanSetterDesktop {
 protected:
  void SetUp() override {
    platform::profile::writeString(printer.tempRoot().winIni(), "DRVSTM_QZ3317VT", "PrintPortInUse",
                                   testing_support::dottedAddress(address));
    open("unplugged = 1");
  }
  // "IPadd:" and the address, mask 255.0.0.0 and gateway 127.0.0.1.
  std::string addressReply() const {
    std::string reply = "IPadd:";
    for (int shift : {24, 16, 8, 0}) reply += static_cast<char>(address >> shift & 0xFF);
    return reply + std::string("\xFF\0\0\0\x7F\0\0\x01", 8);
  }
  std::vector<std::vector<testing_support::Segment>> scripts() const {
    std::string mac("MACadd:00:1B:A9:33:17:01\0", 25);
    return {{{addressReply(), std::chrono::milliseconds(0), true}}, {{mac}}, {{addressReply()}}, {{mac}}};
  }

  std::uint32_t address = testing_support::freeLoopbackAddress(9100);
  testing_support::ScriptedPeer peer{address, 9100, scripts()};
};

TEST_F(LanSetterDesktopOnTcp, KeysPressedWhileAFindWaitsAreDroppedAndTheButtonsWorkAgainAfterIt) {
  // From the first tab stop, 关闭: Tab to 查找设备 and press it.
  ASSERT_TRUE(display.press(dialog(), {"Tab", "space"}));
  ASSERT_TRUE(waitFor([&] { return peer.received().size() == 1; })) << "the find sent no CheckIP";
  // While the reply is held: another find, Enter (the hidden default
  // button's command ends the dialog) and Esc (ends it too).
  ASSERT_TRUE(display.press(dialog(), {"space", "Return", "Escape"}));
  peer.release();
  ASSERT_TRUE(waitFor([&] { return peer.received().size() == 2; })) << "the find did not go on to CheckMAC";
  // The find button has its focus back and takes a key again: a second
  // find, after which anything the busy dialog had kept would have run.
  ASSERT_TRUE(display.press(dialog(), {"space"}));
  ASSERT_TRUE(waitFor([&] { return peer.received().size() == 4; })) << "no second find";
  EXPECT_EQ(peer.received(), (std::vector<std::string>{"NET.CheckIP;", "NET.CheckMAC;", "NET.CheckIP;", "NET.CheckMAC;"}));
  EXPECT_FALSE(dialog().empty()) << "the dialog is still open";
  EXPECT_TRUE(box().empty()) << "the printer at the local driver IP needs no box";
  ASSERT_TRUE(display.press(dialog(), {"Escape"}));
  EXPECT_EQ(ended(), 0);
}

}  // namespace

// The built lan_setter without arguments on an X server of the test's own,
// with no host chosen: the display brings the desktop host. The test plays
// the user with the keyboard (real key events through xdotool) against the
// simulated printer on the simulated USB bus: a find, its box, an address
// typed over the one found, the save, and the keys that end the dialog. On
// TCP, a loopback peer of the test's own holds its reply while the test
// presses keys that the busy dialog must drop. A screen reader's view of the
// dialog is read over AT-SPI.
#include <algorithm>

#include <gtest/gtest.h>

#include "profile/profile.h"
#include "tests/support/accessibility.h"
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

  // Starts the printer on `scenario`, then the dialog, read by a screen
  // reader when `read`.
  void open(const std::string& scenario, bool read = false) {
    ASSERT_TRUE(printer.start(scenario));
    ASSERT_TRUE(display.started()) << "Xvfb did not start (is the xvfb package installed?)";
    std::map<std::string, std::string> env{{"QZ3317VT_ROOT", printer.root().string()},
                                           {"QZ3317VT_USB", "sim"},
                                           {"QZ3317VT_NET", "loopback-only"},
                                           {"QZ3317VT_UI", ""},
                                           {"DISPLAY", display.name()},
                                           {"XDG_RUNTIME_DIR", printer.root().string()},
                                           {"LSAN_OPTIONS", "suppressions=" QZ_TOOLKIT_LEAKS}};
    if (read) {
      reader = std::make_unique<testing_support::AccessibilityBus>(printer.root(), display.name());
      ASSERT_TRUE(reader->started());
      env.merge(reader->environment());
    }
    setup = std::make_unique<testing_support::BackgroundProcess>(std::vector<std::string>{QZ_LAN_SETTER}, env,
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
  std::unique_ptr<testing_support::AccessibilityBus> reader;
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

class LanSetterDesktopRead : public LanSetterDesktop {
 protected:
  void SetUp() override { open("", true); }
};

TEST_F(LanSetterDesktopRead, AScreenReaderReadsLabelsButtonsAndEachAddressFieldAsOneGroupLabelledByItsLabel) {
  using testing_support::find;
  auto tree = reader->treeWith("lan_setter", "dialog", "QZ3317VT网络打印机参数设置");
  ASSERT_NE(find(tree, "dialog", "QZ3317VT网络打印机参数设置"), nullptr) << "no dialog among " << tree.size();
  // Qt gives a group AT-SPI's role "panel" (its role name says "grouping").
  for (auto [field, label] : {std::pair{"IP地址", "IP地址："}, {"子网掩码", "子网掩码："}, {"默认网关", "默认网关："}}) {
    auto* group = find(tree, "panel", field);
    ASSERT_NE(group, nullptr) << field;
    EXPECT_EQ(group->relations, std::vector<std::string>{std::string("labelled-by=") + label}) << field;
    auto* text = find(tree, "label", label);
    ASSERT_NE(text, nullptr) << label;
    EXPECT_EQ(text->relations, std::vector<std::string>{std::string("label-for=") + field}) << label;
  }
  EXPECT_NE(find(tree, "label", "欢迎使用QZ3317VT网络打印机"), nullptr);
  EXPECT_NE(find(tree, "label", "MAC地址："), nullptr);
  for (auto* button : {"查找设备", "保存网络参数设置", "关闭"})
    EXPECT_NE(find(tree, "push button", button), nullptr) << button;
  // Nothing that shows is an unnamed filler.
  for (const auto& a : tree) {
    if (a.depth != 2 || !a.has("showing")) continue;
    EXPECT_NE(a.role, "filler") << a.name;
    EXPECT_FALSE(a.name.empty()) << a.role;
  }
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
    open("unplugged = 1", true);
  }
  // Whether each push button named reads as enabled to a screen reader; a
  // button it does not find is left out.
  static std::map<std::string, bool> buttonsEnabled(const std::vector<testing_support::Accessible>& tree) {
    std::map<std::string, bool> enabled;
    for (const auto* name : {"查找设备", "保存网络参数设置", "关闭"}) {
      if (const auto* button = testing_support::find(tree, "push button", name)) enabled[name] = button->has("enabled");
    }
    return enabled;
  }
  // "IPadd:" and the address, mask 255.0.0.0 and gateway 127.0.0.1.
  std::string addressReply() const {
    std::string reply = "IPadd:";
    for (int shift : {24, 16, 8, 0}) reply += static_cast<char>(address >> shift & 0xFF);
    return reply + std::string("\xFF\0\0\0\x7F\0\0\x01", 8);
  }
  std::vector<std::vector<testing_support::Segment>> scripts() const {
    std::string mac("MACadd:00:1B:A9:33:17:01\0", 25);
    return {{{addressReply(), std::chrono::milliseconds(0), true}}, {{mac}}, {{addressReply()}}, {{mac}},
            {{addressReply()}}, {{mac}}};
  }

  std::uint32_t address = testing_support::freeLoopbackAddress(9100);
  testing_support::ScriptedPeer peer{address, 9100, scripts()};
};

TEST_F(LanSetterDesktopOnTcp, ClicksAndKeysWhileAFindWaitsAreDroppedAndTheButtonsWorkAgainAfterIt) {
  using Enabled = std::map<std::string, bool>;
  // The screen reader has the window before the wait begins.
  auto ready = reader->treeWith("lan_setter", "push button", "查找设备");
  EXPECT_EQ(buttonsEnabled(ready), (Enabled{{"查找设备", true}, {"保存网络参数设置", false}, {"关闭", true}}));
  // From the first tab stop, 关闭: Tab to 查找设备 and press it.
  ASSERT_TRUE(display.press(dialog(), {"Tab", "space"}));
  ASSERT_TRUE(waitFor([&] { return peer.received().size() == 1; })) << "the find sent no CheckIP";
  // While the reply is held the window reads as busy and takes no click or
  // key: a click on 查找设备 where the screen reader says it is, another
  // find by key, Enter (the hidden default button's command ends the
  // dialog) and Esc (ends it too).
  auto busy = reader->tree("lan_setter");
  EXPECT_EQ(buttonsEnabled(busy), (Enabled{{"查找设备", false}, {"保存网络参数设置", false}, {"关闭", false}}));
  const auto* find = testing_support::find(busy, "push button", "查找设备");
  ASSERT_TRUE(find != nullptr && find->centre) << "查找设备 has no place on the screen";
  auto clickFind = [&] {
    display.x({"xdotool", "mousemove", std::to_string(find->centre->first), std::to_string(find->centre->second),
               "click", "1"});
  };
  clickFind();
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
  EXPECT_TRUE(waitFor([&] {
    return buttonsEnabled(reader->tree("lan_setter")) ==
           Enabled{{"查找设备", true}, {"保存网络参数设置", true}, {"关闭", true}};
  })) << "the found printer's settings can be saved";
  // The same click as during the wait finds the printer now.
  clickFind();
  EXPECT_TRUE(waitFor([&] { return peer.received().size() == 6; })) << "the click did not reach 查找设备";
  ASSERT_TRUE(display.press(dialog(), {"Escape"}));
  EXPECT_EQ(ended(), 0);
}

}  // namespace

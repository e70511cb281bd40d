// The dialog framework on the headless host: what the line protocol writes
// for each change, which input it refuses, menus, timers and painting.
#include <gtest/gtest.h>

#include <sstream>

#include "base/fake_clock.h"
#include "ui/dialog.h"
#include "ui/headless_host.h"

namespace platform::ui {
namespace {

// Builds the template most tests share. At 1.5 pixels per horizontal unit and 1.625 per vertical
// unit, its 100 x 40 units become the 150x65 written in the "dialog" line.
DialogTemplate smallDialog() {
  DialogTemplate d;
  d.id = 7;
  d.caption = "Probe";
  d.units = {100, 40};
  d.minimiseBox = true;
  d.systemMenu = {{16, "About"}};
  // Control 10's text holds quotes and a tab so that quoting shows up in the output. Control 12
  // has its first flag false and the dump reports it as "control 12 hidden". Control 14 is the
  // default push button that Enter reaches.
  d.controls = {
      {10, ControlKind::StaticText, {0, 0, 50, 8}, "a \"quoted\"\ttext", true, true, false, false},
      {11, ControlKind::PushButton, {0, 10, 40, 14}, "&Go", true, true, true, false},
      {12, ControlKind::PushButton, {50, 10, 40, 14}, "Hidden", false, true, true, false},
      {13, ControlKind::OwnerDrawnButton, {0, 24, 20, 16}, "", true, true, false, false},
      {14, ControlKind::DefaultPushButton, {50, 24, 40, 14}, "OK", true, true, true, false},
  };
  return d;
}

// A dialog that records what it hears and paints a 10 x 10 image.
class Probe : public Dialog {
 public:
  using Dialog::Dialog;
  std::vector<std::string> heard;
  // Id 42 and the 10 x 10 size reappear in the "picture" line. The 100 pixels are all zero.
  Image image{42, 10, 10, std::vector<std::uint32_t>(100), "a probe"};

 protected:
  // A 250 ms period, so "tick 3" moves the driven clock by 750 ms.
  void onInitDialog() override { setTimer(5, std::chrono::milliseconds(250)); }
  void onControlCommand(int id) override { heard.push_back("command " + std::to_string(id)); }
  void onTimer(int id) override {
    heard.push_back("timer " + std::to_string(id));
    setItemText(10, "tick");
    // After this repaint the owner-drawn picture is unchanged. The host therefore writes only the
    // new text line after this event, and no second "picture" line.
    invalidate();
  }
  void onClose() override { heard.push_back("close"); }
  void onSystemCommand(int id) override { heard.push_back("system " + std::to_string(id)); }
  // Hiding on minimise is what makes the host refuse clicks and keys afterwards in
  // ClicksKeysAndCloseNeedTheWindowShown.
  void onMinimised() override { showWindow(ShowMode::Hide); }
  void onNotifyIcon(int, IconMouse event) override {
    // The host writes the popup as "menu open", with the cursor position followed by each item's
    // id and quoted text.
    if (event == IconMouse::RightUp) showPopupMenu({1, "m", {{100, "Open"}, {101, "Exit"}}}, cursorPosition());
    if (event == IconMouse::LeftDoubleClick) heard.push_back("double click");
  }
  void onDrawItem(int, Painter& painter, const Rect& item) override {
    // The image is drawn flush right in the item. Control 13 is 20 units wide, which is 30 pixels,
    // so x is 30 - 10 = 20. That gives "picture 13 42 20 0 10 10".
    painter.drawImage(image, {item.width - 10, 0, 10, 10});
  }
  std::optional<Rgb> onControlColour(int id) override {
    // Only control 10 gets a colour, so the creation output has a single "colour" line.
    return id == 10 ? std::optional<Rgb>(Rgb{1, 2, 3}) : std::nullopt;
  }
};

// The fixture starts with no input descriptor (-1) and writes into a string stream. The clock in
// the fourth slot drives the timers, and it moves only when a "tick" line is dispatched.
class Headless : public ::testing::Test {
 protected:
  void open() {
    // create() and flush() together make the host write the creation lines.
    ASSERT_TRUE(probe.create());
    host.flush();
  }
  std::string lines() {
    auto text = out.str();
    // Clearing the stream after reading means each check sees only what was written since the
    // previous call.
    out.str("");
    return text;
  }

  base::FakeClock clock;
  std::ostringstream out;
  // clock and out are declared before host, and host before probe, so each object exists before
  // the one that uses it is built.
  HeadlessHost host{{-1, &out, nullptr, &clock}};
  // EnterKey erases control 14 from this template after the fixture is built but before open()
  // runs.
  DialogTemplate dialog = smallDialog();
  Probe probe{dialog, host};
};

TEST_F(Headless, CreationWritesTheDialogThenItsFirstShowingAndPainting) {
  open();
  EXPECT_EQ(lines(),
            "dialog 7 \"Probe\" 150x65\n"
            "window shown\n"
            "colour 10 1 2 3\n"
            "picture 13 42 20 0 10 10\n");
}

// A bare "tick" fires the due timer once. The host then writes only the changes that event
// produced.
TEST_F(Headless, ChangesAreWrittenOnceAfterEachEventAndTextsAreQuoted) {
  open();
  lines();
  EXPECT_TRUE(host.dispatch("tick"));
  EXPECT_EQ(lines(), "text 10 \"tick\"\n") << "the repaint drew the same picture: no line";
  EXPECT_TRUE(host.dispatch("dump"));
  auto dump = lines();
  EXPECT_NE(dump.find("control 12 hidden\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("text 11 \"&Go\"\n"), std::string::npos) << dump;
  probe.setItemText(10, "a\r\n\"b\"\\\x01");
  host.flush();
  EXPECT_EQ(lines(), "text 10 \"a\\r\\n\\\"b\\\"\\\\\\x01\"\n");
}

struct RefusedCase {
  const char* name;
  const char* line;
};
class RefusedInput : public Headless, public ::testing::WithParamInterface<RefusedCase> {};
TEST_P(RefusedInput, WritesAnErrorAndDeliversNothing) {
  open();
  lines();
  EXPECT_FALSE(host.dispatch(GetParam().line));
  // rfind with start position 0 can only match at the beginning, so this checks that the output
  // starts with "error ".
  EXPECT_EQ(lines().rfind("error ", 0), 0u);
  EXPECT_TRUE(probe.heard.empty());
}
// Each refused line has its own cause. Control 12 is hidden and control 10 is static text. No
// popup is open for "pick", no icon exists for "icon", and a zero count is given to "tick". System
// item 17 is not in the template's system menu, and "maybe" is neither "yes" nor "no".
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedInput,
    ::testing::Values(RefusedCase{"HiddenButton", "click 12"}, RefusedCase{"StaticText", "click 10"},
                      RefusedCase{"NoSuchControl", "click 99"}, RefusedCase{"NotANumber", "click x"},
                      RefusedCase{"UnknownWord", "jump"}, RefusedCase{"NoMenuToPick", "pick 100"},
                      RefusedCase{"NoIcon", "icon dblclick"}, RefusedCase{"BadKey", "key f1"},
                      RefusedCase{"ZeroTicks", "tick 0"},
                      RefusedCase{"NoSuchSystemItem", "sysmenu 17"},
                      RefusedCase{"NeitherYesNorNo", "answer maybe"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Headless, ClicksKeysAndCloseNeedTheWindowShown) {
  open();
  EXPECT_TRUE(host.dispatch("click 11"));
  // No push button has the focus, so Enter goes to control 14, the default button.
  EXPECT_TRUE(host.dispatch("key enter")) << "the default button";
  EXPECT_TRUE(host.dispatch("close"));
  EXPECT_EQ(probe.heard, (std::vector<std::string>{"command 11", "command 14", "close"}));
  EXPECT_TRUE(host.dispatch("minimise"));
  // "minimise" reaches onMinimised, and that handler hides the window.
  EXPECT_FALSE(host.state()->visible);
  EXPECT_FALSE(host.dispatch("click 11"));
  EXPECT_FALSE(host.dispatch("key esc"));
  // "sync" is accepted even while the window is hidden, and the host echoes it in its output.
  EXPECT_TRUE(host.dispatch("sync x"));
  EXPECT_NE(lines().find("sync x\n"), std::string::npos);
}

// Enter while no push button has the focus: the framework's one rule,
// whatever the host.
struct EnterCase {
  const char* name;
  bool hasDefault;
  bool visible;
  bool enabled;
  std::vector<std::string> heard;
  int result;  // -1 while the dialog runs on
};
class EnterKey : public Headless, public ::testing::WithParamInterface<EnterCase> {};
// In these cases the default button hears Enter whether it is shown or hidden, but not while it is
// disabled. With no default button, Enter ends the run with kCommandOk instead.
TEST_P(EnterKey, GivesTheDefaultButtonsCommandWhileItIsEnabledShownOrHidden) {
  const auto& c = GetParam();
  // Removing control 14 before open() gives a dialog with no default button.
  if (!c.hasDefault) std::erase_if(dialog.controls, [](const auto& control) { return control.id == 14; });
  open();
  probe.showControl(14, c.visible);
  probe.enableControl(14, c.enabled);
  EXPECT_TRUE(host.dispatch("key enter"));
  EXPECT_EQ(probe.heard, c.heard);
  // A result other than -1 means the dialog has ended.
  EXPECT_EQ(probe.hasEnded(), c.result != -1);
  EXPECT_EQ(probe.result(), c.result);
}
INSTANTIATE_TEST_SUITE_P(
    Dialogs, EnterKey,
    ::testing::Values(EnterCase{"Shown", true, true, true, {"command 14"}, -1},
                      EnterCase{"Hidden", true, false, true, {"command 14"}, -1},
                      EnterCase{"Disabled", true, true, false, {}, -1},
                      EnterCase{"HiddenAndDisabled", true, false, false, {}, -1},
                      EnterCase{"NoDefaultButtonGivesOk", false, true, true, {}, kCommandOk}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Headless, TicksFireTheTimerOnTheDrivenClockOnly) {
  open();
  auto start = clock.now();
  EXPECT_TRUE(host.dispatch("tick 3"));
  // Three firings of the 250 ms timer advance the driven clock by exactly 3 x 250 = 750 ms.
  EXPECT_EQ(clock.now() - start, std::chrono::milliseconds(750));
  EXPECT_EQ(probe.heard.size(), 3u);
  probe.killTimer(5);
  // With no timer running, "tick" has nothing to fire and is refused.
  EXPECT_FALSE(host.dispatch("tick")) << "no timer runs";

  std::ostringstream realOut;
  base::FakeClock real;
  // The clock goes in the real-clock slot and the driven slot is null. These timers then follow
  // that clock, and "tick" is refused.
  HeadlessHost realHost{{-1, &realOut, &real, nullptr}};
  Probe other{dialog, realHost};
  ASSERT_TRUE(other.create());
  EXPECT_FALSE(realHost.dispatch("tick")) << "the real clock drives these timers";
}

TEST_F(Headless, MenuOpensAtTheCursorAndAnyOtherInputClosesIt) {
  open();
  NotifyIcon icon{3, nullptr, "tip"};
  ASSERT_TRUE(probe.addNotifyIcon(icon));
  // Adding a second icon with an id already in use fails.
  EXPECT_FALSE(probe.addNotifyIcon(icon)) << "one icon per id";
  host.dispatch("icon rclick");
  auto opened = lines();
  EXPECT_NE(opened.find("icon added 3 \"tip\"\n"), std::string::npos) << opened;
  EXPECT_NE(opened.find("menu open 1880 1060 100 \"Open\" 101 \"Exit\"\n"), std::string::npos) << opened;
  // The tick is delivered and the popup stays open.
  EXPECT_TRUE(host.dispatch("tick")) << "timers run while a menu is open";
  EXPECT_TRUE(host.state()->menu.has_value());
  // Any input other than "pick" closes the open popup and is still delivered to the dialog.
  EXPECT_TRUE(host.dispatch("icon dblclick"));
  EXPECT_FALSE(host.state()->menu.has_value());
  EXPECT_EQ(probe.heard.back(), "double click");
  host.dispatch("icon rclick");
  // A picked popup item arrives as a control command with the item's id.
  EXPECT_TRUE(host.dispatch("pick 101"));
  EXPECT_EQ(probe.heard.back(), "command 101");
  EXPECT_TRUE(probe.removeNotifyIcon(3));
  // Removing an icon that is not there returns false.
  EXPECT_FALSE(probe.removeNotifyIcon(3)) << "removing an absent icon is harmless";
}

// A dialog rule on the headless host with the driven clock: LISTENER
// records what the dialog hears, for each CASE.
template <class Listener, class Case>
class DialogRule : public ::testing::TestWithParam<Case> {
 protected:
  std::ostringstream out;
  base::FakeClock clock;
  HeadlessHost host{{-1, &out, nullptr, &clock}};
  DialogTemplate dialog = smallDialog();
  // listener is built from the fixture's template and the host that has the driven clock.
  Listener listener{dialog, host};
};

// The dialog's rule for a host's icon click: a press, then a release unless
// the press ended the dialog; a double click is one event.
class IconListener : public Dialog {
 public:
  using Dialog::Dialog;
  std::vector<IconMouse> heard;
  bool endOnPress = false;

 protected:
  void onNotifyIcon(int, IconMouse event) override {
    heard.push_back(event);
    // Only a press can end the dialog here. The test then shows whether the matching release is
    // still delivered.
    if (endOnPress && (event == IconMouse::LeftDown || event == IconMouse::RightDown)) endDialog(0);
  }
};

struct IconClickCase {
  const char* name;
  const char* input;
  bool endOnPress;
  std::vector<IconMouse> heard;
};

class IconClickRule : public DialogRule<IconListener, IconClickCase> {};

TEST_P(IconClickRule, IsAPressThenAReleaseUnlessThePressEndedTheDialog) {
  listener.endOnPress = GetParam().endOnPress;
  ASSERT_TRUE(listener.create());
  ASSERT_TRUE(listener.addNotifyIcon({3, nullptr, "tip"}));
  // "icon rclick 3" names the icon id; the other cases leave it out.
  EXPECT_TRUE(host.dispatch(GetParam().input));
  EXPECT_EQ(listener.heard, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IconClickRule,
    ::testing::Values(
        IconClickCase{"Left", "icon click", false, {IconMouse::LeftDown, IconMouse::LeftUp}},
        IconClickCase{"Right", "icon rclick 3", false, {IconMouse::RightDown, IconMouse::RightUp}},
        IconClickCase{"Double", "icon dblclick", false, {IconMouse::LeftDoubleClick}},
        IconClickCase{"LeftThatEnds", "icon click", true, {IconMouse::LeftDown}},
        IconClickCase{"RightThatEnds", "icon rclick", true, {IconMouse::RightDown}}),
    [](const ::testing::TestParamInfo<IconClickCase>& c) { return std::string(c.param.name); });

// The dialog's rule for a due timer: heard while it runs and the dialog
// has not ended, so a handler that stops the other timer or ends the dialog
// hears no more, even of a timer due in the same tick.
class TwoTimers : public Dialog {
 public:
  using Dialog::Dialog;
  std::vector<int> heard;
  enum class OnFirst { Nothing, StopTheSecond, End } onFirst = OnFirst::Nothing;

 protected:
  void onInitDialog() override {
    setTimer(1, std::chrono::milliseconds(100));
    // Both timers have the same period, so one tick finds both due. They fire in the order they
    // were set, 1 before 2.
    setTimer(2, std::chrono::milliseconds(100));
  }
  void onTimer(int id) override {
    heard.push_back(id);
    if (id != 1) return;
    // Killing timer 2 inside timer 1's handler must suppress timer 2's delivery in this same tick.
    if (onFirst == OnFirst::StopTheSecond) killTimer(2);
    if (onFirst == OnFirst::End) endDialog(0);
  }
};

struct TimerCase {
  const char* name;
  TwoTimers::OnFirst onFirst;
  std::vector<int> heard;
};

class TimerRule : public DialogRule<TwoTimers, TimerCase> {};

TEST_P(TimerRule, ATimerIsHeardOnlyWhileItRunsAndTheDialogLives) {
  listener.onFirst = GetParam().onFirst;
  ASSERT_TRUE(listener.create());
  // One tick reaches the 100 ms point and fires everything due at once.
  host.dispatch("tick");
  EXPECT_EQ(listener.heard, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimerRule,
    ::testing::Values(TimerCase{"BothDue", TwoTimers::OnFirst::Nothing, {1, 2}},
                      TimerCase{"TheFirstStopsTheSecond", TwoTimers::OnFirst::StopTheSecond, {1}},
                      TimerCase{"TheFirstEndsTheDialog", TwoTimers::OnFirst::End, {1}}),
    [](const ::testing::TestParamInfo<TimerCase>& c) { return std::string(c.param.name); });

TEST_F(Headless, EndingHidesWritesTheResultAndRefusesFurtherInput) {
  open();
  probe.endDialog(9);
  host.flush();
  // Ending writes the hide before the result line.
  EXPECT_NE(lines().find("window hidden\nend 9\n"), std::string::npos);
  // An ended dialog refuses further input, even a tick.
  EXPECT_FALSE(host.dispatch("tick"));
  probe.destroyWindow();
  // Once the window is destroyed the host holds no state at all.
  EXPECT_EQ(host.state(), nullptr);
}

TEST_F(Headless, MessageBoxIsALineWhileAWindowIsOpen) {
  open();
  lines();
  host.show({"Cap", "Text\nmore", MessageIcon::Warning});
  // The message line names the icon and escapes the newline in its text.
  EXPECT_EQ(lines(), "message warning \"Cap\" \"Text\\nmore\"\n");
}

TEST_F(Headless, SystemMenuItemsArriveAsSystemCommandsWhileTheWindowShows) {
  open();
  EXPECT_TRUE(host.dispatch("sysmenu 16"));
  EXPECT_EQ(probe.heard, std::vector<std::string>{"system 16"});
  probe.showWindow(ShowMode::Hide);
  // System menu items are refused while the window is hidden.
  EXPECT_FALSE(host.dispatch("sysmenu 16"));
}

TEST_F(Headless, YesNoBoxesTakeTheOldestAnswerAndNoWhenNoneIsLeftPlainBoxesHaveNoIcon) {
  open();
  // Answers are queued before any box asks. Each ask takes the oldest one, and once the queue is
  // empty the answer is no.
  host.dispatch("answer yes");
  host.dispatch("answer no");
  lines();
  EXPECT_TRUE(host.ask({"Cap", "Send?", MessageIcon::None}));
  EXPECT_FALSE(host.ask({"Cap", "Send?", MessageIcon::None}));
  EXPECT_FALSE(host.ask({"Cap", "Send?", MessageIcon::None}));
  host.show({"Cap", "Plain", MessageIcon::None});
  // Every ask writes a "question" line and an "answered" line. A box with no icon is written as
  // "plain".
  EXPECT_EQ(lines(), "message question \"Cap\" \"Send?\"\nanswered yes\n"
                     "message question \"Cap\" \"Send?\"\nanswered no\n"
                     "message question \"Cap\" \"Send?\"\nanswered no\n"
                     "message plain \"Cap\" \"Plain\"\n");
}

TEST_F(Headless, AWindowOverTheOpenOneTakesTheInputUntilItIsDestroyed) {
  open();
  DialogTemplate aboutTemplate = smallDialog();
  aboutTemplate.id = 8;
  Probe about{aboutTemplate, host};
  ASSERT_TRUE(about.create());
  Probe third{aboutTemplate, host};
  // Only one window may sit over the open one.
  EXPECT_FALSE(third.create()) << "one window over another at most";
  host.dispatch("click 11");
  EXPECT_EQ(about.heard, std::vector<std::string>{"command 11"});
  // While the second window is open, input goes to it, not to the first window.
  EXPECT_TRUE(probe.heard.empty());
  about.destroyWindow();
  host.dispatch("click 11");
  EXPECT_EQ(probe.heard, std::vector<std::string>{"command 11"});
  // Destroying the upper window returns the input to the first one and frees the place, so another
  // window can be created over it.
  EXPECT_TRUE(third.create()) << "the place over the window is free again";
}

TEST(DialogUnits, RoundToTheNearestPixel) {
  // X scales by 1.5 and Y by 1.625, rounded to the nearest pixel. For example, 75 x 1.625 =
  // 121.875 rounds to 122, and 1 x 1.625 rounds to 2.
  EXPECT_EQ(unitsToPixels(Rect{10, 1, 70, 75}), (Rect{15, 2, 105, 122}));
  EXPECT_EQ(unitsToPixelsY(190), 309);
  EXPECT_EQ(unitsToPixelsX(300), 450);
}

TEST(AccessKey, TextsReadWithoutTheirAccessKeyMarker) {
  // The cases cover two behaviours. A trailing "&letter" after CJK text and a "(&O)" group are
  // dropped whole. In "&Find" and "Save &As" only the ampersand goes. "&&" reads as one "&", and
  // an ampersand at the very end stays.
  const std::pair<const char*, const char*> cases[] = {
      {"继续打印&t", "继续打印"}, {"&Find", "Find"},   {"打开(&O)", "打开"},
      {"A && B", "A & B"},       {"trailing&", "trailing&"}, {"", ""},
      {"Save &As", "Save As"},   {"关闭&C", "关闭"},
  };
  for (auto [text, plain] : cases) EXPECT_EQ(withoutAccessKey(text), plain) << text;
}

}  // namespace
}  // namespace platform::ui

// The desktop host on Qt's offscreen platform: layout from dialog units,
// the status window's paper jam with its picture, texts and buttons, keys,
// address fields, the hide fallback without a notification area, timers.
#include <gtest/gtest.h>

#include <QAccessible>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QTest>

#include "desktop/layout.h"
#include "monitor/core/orvo_usb.h"
#include "monitor/core/ppl_w3.h"
#include "monitor/ui/monitor_dlg.h"
#include "monitor/ui/monitor_resources.h"
#include "netsetup/ui/setup_resources.h"
#include "profile/profile.h"
#include "desktop/qt_host.h"
#include "tests/support/fake_usb_bus.h"
#include "tests/support/temp_root.h"
#include "text/codepage.h"
#include "desktop/window.h"

namespace {

using platform::ui::ControlKind;
using platform::ui::DialogTemplate;
using platform::ui::qt::QtHost;
using platform::ui::qt::QtWindow;

// The dialog manager's base unit, measured here from the font's metrics
// the way the template's units are defined: the average width of the 52
// Latin letters, rounded, and the font's height.
QSize measuredBase(const DialogTemplate& dialog) {
  // The 26 capitals and 26 small letters give the sum of 52 advances, so dividing by 26 yields
  // twice the average width and the later +1 then /2 rounds that average to the nearest pixel: 325
  // pixels give 12, then (12 + 1) / 2 = 6 for an average of 6.25, while 338 pixels give 13 and
  // then 7 for an average of 6.5.
  QFontMetrics metrics(platform::ui::qt::templateFont(dialog));
  int letters = 0;
  for (char c = 'A'; c <= 'Z'; ++c) letters += metrics.horizontalAdvance(QChar(c));
  for (char c = 'a'; c <= 'z'; ++c) letters += metrics.horizontalAdvance(QChar(c));
  // The width is the rounded average letter width and the height is the font's full line height,
  // unrounded.
  return {(letters / 26 + 1) / 2, metrics.height()};
}

// Scales by numerator / denominator and rounds half up for non-negative values by adding half the
// denominator before the integer division: 7 units at a base of 6 over 4 give (42 + 2) / 4 = 11
// pixels for an exact 10.5.
int roundedDiv(int value, int numerator, int denominator) {
  return (value * numerator + denominator / 2) / denominator;
}

// Does nothing; the window's own behaviour is what these tests watch.
class QuietEvents final : public platform::ui::WindowEvents {
 public:
  void onInitDialog() override {}
  // Commands and timer ids are recorded in the order the window delivers them, so tests can check
  // both that an event came and which id it carried.
  void onCommand(int id) override { commands.push_back(id); }
  void onTimerDue(int id) override { timers.push_back(id); }
  void onClose() override {}
  void onSystemCommand(int) override {}
  void onMinimised() override {}
  void onRestored() override {}
  void onKey(platform::ui::DialogKey) override {}
  void onIconClick(int, platform::ui::IconClick) override {}
  // Only the count of paints is kept, which is how the painting test sees whether an owner-drawn
  // control was drawn.
  void onDrawItem(int, platform::ui::Painter&, const platform::ui::Rect&) override { ++draws; }
  std::optional<platform::ui::Rgb> onControlColour(int) override { return std::nullopt; }
  void onDestroy() override {}
  std::vector<int> commands;
  std::vector<int> timers;
  int draws = 0;
};

// The name becomes the test's suffix through the naming lambda in the instantiation, so it must be
// unique and made of letters, digits or underscores; make builds a fresh template for each run.
struct TemplateCase {
  const char* name;
  DialogTemplate (*make)();
};

class DesktopLayout : public ::testing::TestWithParam<TemplateCase> {};

// Horizontal units are quarters of the base width and vertical units eighths of the base height,
// so a template 140 units wide at a base width of 6 must come out (840 + 2) / 4 = 210 pixels wide.
TEST_P(DesktopLayout, ControlsSitAtTheirUnitsInPixelsOfTheTemplateFont) {
  auto dialog = GetParam().make();
  QtHost host;
  QuietEvents events;
  auto window = host.createWindow(dialog, events);
  // The cast holds only because the QtHost builds QtWindow objects; the widget is the dialog's
  // top-level Qt widget.
  auto* widget = static_cast<QtWindow&>(*window).widget();
  auto base = measuredBase(dialog);
  EXPECT_EQ(widget->size(), QSize(roundedDiv(dialog.units.width, base.width(), 4),
                                  roundedDiv(dialog.units.height, base.height(), 8)));
  for (const auto& c : dialog.controls) {
    QRect expected(roundedDiv(c.units.x, base.width(), 4), roundedDiv(c.units.y, base.height(), 8),
                   roundedDiv(c.units.width, base.width(), 4),
                   roundedDiv(c.units.height, base.height(), 8));
    // Controls the dialog never addresses share one id: the one here is
    // the one at its place.
    auto named = widget->findChildren<QWidget*>(QString::number(c.id), Qt::FindDirectChildrenOnly);
    // Each control's object name is its id in decimal, and only direct children of the dialog
    // count, so a control nested deeper would not be found.
    ASSERT_FALSE(named.isEmpty()) << c.id;
    // When no candidate sits at the expected rectangle the first one is kept, so the geometry
    // check below then fails with that control's real rectangle in its message.
    auto* control = named.front();
    for (auto* candidate : named)
      if (candidate->geometry() == expected) control = candidate;
    EXPECT_EQ(control->geometry(), expected) << "control " << c.id;
    // isVisibleTo measures against the dialog rather than the screen, so this holds whether or not
    // the dialog itself has been shown.
    EXPECT_EQ(control->isVisibleTo(widget), c.visible) << c.id;
    EXPECT_EQ(control->isEnabled(), c.enabled) << c.id;
  }
}

// Plain functions give TemplateCase::make a function pointer without a capturing lambda.
DialogTemplate statusTemplate() { return monitor::statusDialogTemplate(); }
DialogTemplate setupTemplate() { return netsetup::setupDialogTemplate(); }
DialogTemplate aboutTemplate() { return netsetup::aboutDialogTemplate(); }

INSTANTIATE_TEST_SUITE_P(Templates, DesktopLayout,
                         ::testing::Values(TemplateCase{"StatusWindow140", statusTemplate},
                                           TemplateCase{"SetupDialog102", setupTemplate},
                                           TemplateCase{"AboutBox100", aboutTemplate}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DesktopLayoutScale, ALargerTemplateFontGivesALargerDialog) {
  auto small = statusTemplate();
  auto large = small;
  // Only the font size differs, so every difference in size comes from the base unit measured from
  // that font.
  large.fontPoints = 16;
  QtHost host;
  QuietEvents events;
  auto a = host.createWindow(small, events);
  auto smallSize = a->clientSize();
  // Destroying the first window before making the second keeps a single window at a time, and the
  // same events object serves both.
  a.reset();
  auto b = host.createWindow(large, events);
  // Integer arithmetic: a small width of 210 gives 315, which the large width must strictly
  // exceed, and the same holds for the height.
  EXPECT_GT(b->clientSize().width, smallSize.width * 3 / 2);
  EXPECT_GT(b->clientSize().height, smallSize.height * 3 / 2);
}

// The status window on the desktop host in a test's own root.
class DesktopStatusWindow : public ::testing::Test {
 protected:
  // Members are built in declaration order, root, bus, usb, printer and then host, so usb gets a
  // constructed bus and printer a constructed usb; moving the declarations would hand them objects
  // not yet built.
  DesktopStatusWindow() : usb(bus), printer(usb) {}

  void SetUp() override {
    // The resource file is written in the system's ANSI code page, not UTF-8; the title joins the
    // text under the V_JAM_TRAY1 key with its c2 line, in which %s takes the message code, and the
    // information joins the i1 and i2 lines, which is what the paper-jam test reads back.
    testing_support::writeFile(root.resourceFile(), platform::text::utf8ToAnsi(
        "[FW_MSG]\nV_JAM_TRAY1=卡纸\nV_JAM_TRAY1c2=代码 %s\nV_JAM_TRAY1i1=取出卡纸\n"
        "V_JAM_TRAY1i2=关闭前盖\n"));
    set("DRVMSG", "msgCode", "44114");
    set("DRVSPA", "Printing", "1");
    // The exchange file is filled before the window is made, so the first status it reads is
    // already the jam.
    window = std::make_unique<monitor::CMonitorDlg>(printer, false, 1, platform::base::systemClock(), host);
    // Creation must succeed before openWindow can return the dialog's top window.
    ASSERT_TRUE(window->create());
    widget = host.openWindow()->widget();
    // Activation is awaited so key clicks reach a focused widget in an active window; without it
    // focus moves in the key tests would not happen.
    widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
  }

  void set(const char* section, const char* key, const std::string& value) {
    platform::profile::writeString(root.exchangeFile(), section, key, value);
  }
  std::string key(const char* section, const char* name) const {
    return platform::profile::getString(root.exchangeFile(), section, name, "<none>", 64);
  }
  // It finds the first descendant named by the id, or null, which the callers dereference without
  // a check.
  QWidget* control(int id) const { return widget->findChild<QWidget*>(QString::number(id)); }
  // The pixels of a control as the window painted them.
  QImage painted(int id) const {
    // Grabbing renders the whole window; a control's geometry is in the dialog's coordinates,
    // which are the picture's, so the copy cuts out exactly that control.
    auto picture = widget->grab().toImage();
    return picture.copy(control(id)->geometry());
  }
  // Checks every pixel and stops at the first match; an empty image holds none and gives false.
  static bool any(const QImage& image, bool (*match)(QColor)) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (match(image.pixelColor(x, y))) return true;
    return false;
  }

  testing_support::TempRoot root;
  testing_support::FakeUsbBus bus;
  monitor::COrvoUsb usb;
  monitor::CPPL_W3 printer;
  QtHost host;
  std::unique_ptr<monitor::CMonitorDlg> window;
  QWidget* widget = nullptr;
};

TEST_F(DesktopStatusWindow, PaperJamShowsTheRedPictureTheResourceTextsInBlueAndTwoButtons) {
  EXPECT_TRUE(widget->isVisible());
  // With msgCode set to 44114 in SetUp, the %s in the c2 line becomes that code, and the lines are
  // joined by "\r\n".
  EXPECT_EQ(window->itemText(monitor::kIdTitle), "卡纸\r\n代码 44114");
  // Each information line, the last one included, ends in "\r\n".
  EXPECT_EQ(window->itemText(monitor::kIdInformation), "取出卡纸\r\n关闭前盖\r\n");
  auto picture = painted(monitor::kIdPicture);
  // The designed red bitmap fills the centre; its corner is the background.
  QColor corner = picture.pixelColor(picture.width() / 2 - 30, picture.height() / 2 - 32);
  EXPECT_GT(corner.red(), 180);
  EXPECT_LT(corner.green(), 80);
  EXPECT_LT(corner.blue(), 80);
  // The same predicate that must find some blue pixel in the information text must find none in
  // the title.
  EXPECT_TRUE(any(painted(monitor::kIdInformation), [](QColor c) {
    return c.blue() > 200 && c.red() < 80 && c.green() < 80;
  })) << "the information text paints in blue";
  EXPECT_FALSE(any(painted(monitor::kIdTitle), [](QColor c) {
    return c.blue() > 200 && c.red() < 80 && c.green() < 80;
  })) << "the title keeps the window's text colour";
  std::vector<int> shown;
  // Buttons are tested in a fixed order, so the expected vector also fixes the order of the ones
  // shown.
  for (int id : {monitor::kIdFirstContinue, monitor::kIdSecondContinue, monitor::kIdCancel,
                 monitor::kIdClose})
    if (control(id)->isVisible()) shown.push_back(id);
  EXPECT_EQ(shown, (std::vector<int>{monitor::kIdFirstContinue, monitor::kIdCancel}));
  // The text keeps Qt's "&" marker for the access key; the screen reader test expects the name
  // without it.
  EXPECT_EQ(static_cast<QAbstractButton*>(control(monitor::kIdFirstContinue))->text(),
            QString::fromUtf8("继续打印&t"));
}

TEST_F(DesktopStatusWindow, ScreenReadersReadTheJamTextsThePictureAndTheButtonsWithoutTheirAccessKeys) {
  auto read = [&](QWidget* w) {
    auto* accessible = QAccessible::queryAccessibleInterface(w);
    return accessible ? std::pair(accessible->role(), accessible->text(QAccessible::Name).toStdString())
                      : std::pair(QAccessible::NoRole, std::string("<none>"));
  };
  auto name = [&](int id) { return read(control(id)).second; };
  // Lines end in "\n" alone: a reader has no use for "\r".
  EXPECT_EQ(read(control(monitor::kIdTitle)), std::pair(QAccessible::StaticText, std::string("卡纸\n代码 44114")));
  EXPECT_EQ(name(monitor::kIdInformation), "取出卡纸\n关闭前盖\n");
  EXPECT_EQ(name(monitor::kIdFirstContinue), "继续打印");
  EXPECT_EQ(name(monitor::kIdCancel), "取消打印");
  EXPECT_EQ(name(monitor::kIdClose), "关闭");
  // The picture is named by what it shows once it is painted.
  widget->grab();
  EXPECT_EQ(read(control(monitor::kIdPicture)), std::pair(QAccessible::Graphic, std::string("错误")))
      << "the red picture of an error";
  // The top-level widget itself must report the Dialog role.
  EXPECT_EQ(read(widget).first, QAccessible::Dialog);
  window->setItemText(monitor::kIdTitle, "就绪");
  EXPECT_EQ(name(monitor::kIdTitle), "就绪") << "the name follows the text";
}

TEST_F(DesktopStatusWindow, ClickingContinueWritesTheAnswerAndKeepsTheWindow) {
  // A real mouse click, so the command passes through the button's signals exactly as it would for
  // a user.
  QTest::mouseClick(control(monitor::kIdFirstContinue), Qt::LeftButton);
  // The answer goes to the exchange file's DRVMSG section, where the window's reply is read back
  // in three keys.
  EXPECT_EQ(key("DRVMSG", "msgResult"), "0");
  EXPECT_EQ(key("DRVMSG", "msgRun"), "0");
  EXPECT_EQ(key("DRVMSG", "msgCode"), "1001");
  // The window neither ends nor hides after this answer.
  EXPECT_FALSE(window->hasEnded());
  EXPECT_TRUE(widget->isVisible());
}

TEST_F(DesktopStatusWindow, EscEndsTheWindowWithTheCancelCommand) {
  control(monitor::kIdFirstContinue)->setFocus();
  // The key goes to the focused button rather than the dialog, so Esc must be handled for the
  // dialog even when a child holds the focus.
  QTest::keyClick(widget->focusWidget(), Qt::Key_Escape);
  EXPECT_TRUE(window->hasEnded());
  EXPECT_EQ(window->result(), platform::ui::kCommandCancel);
  EXPECT_FALSE(widget->isVisible());
  // Ending also writes msgWorking as "0" to the exchange file.
  EXPECT_EQ(key("DRVMSG", "msgWorking"), "0");
}

TEST_F(DesktopStatusWindow, TabSkipsTheCancelButtonThatIsNoTabStopAndArrowsStayInTheGroup) {
  control(monitor::kIdFirstContinue)->setFocus();
  QTest::keyClick(widget->focusWidget(), Qt::Key_Tab);
  // 1426 is no tab stop and 1427 is hidden: the tab order wraps to 1401.
  EXPECT_EQ(widget->focusWidget(), control(monitor::kIdPicture));
  // 1401 to 1426 form the first group; Down moves to its next control
  // that can take the focus, skipping hidden ones, whether tab stop or not.
  control(monitor::kIdFirstContinue)->setFocus();
  // Down from the first continue button lands on Cancel, which Tab skipped because it is no tab
  // stop.
  QTest::keyClick(widget->focusWidget(), Qt::Key_Down);
  EXPECT_EQ(widget->focusWidget(), control(monitor::kIdCancel));
  QTest::keyClick(widget->focusWidget(), Qt::Key_Down);
  EXPECT_EQ(widget->focusWidget(), control(monitor::kIdPicture)) << "wraps within the group";
}

TEST_F(DesktopStatusWindow, WithoutANotificationAreaAWindowTheUserRestoredStaysUntilTheUserClosesIt) {
  set("DRVMSG", "msgCode", "10001");
  set("DRVSPA", "Printing", "0");
  // The argument 1 is the same one every refresh in this test passes; the changed exchange values
  // drive what the window does.
  window->RefreshStatus(1);
  ASSERT_TRUE(window->isMinimised()) << "ready hides the window, which is minimising it here";
  // The user brings it back from the task bar.
  widget->setWindowState(Qt::WindowNoState);
  EXPECT_TRUE(window->openedByUser());
  // Two refreshes with the same ready status must both leave the restored window open.
  window->RefreshStatus(1);
  window->RefreshStatus(1);
  EXPECT_FALSE(window->isMinimised()) << "the next refreshes leave it open";
  // A close from the title bar does not end the window here; it hides it, which without a tray
  // means minimising, and clears the user flag.
  widget->close();
  EXPECT_TRUE(window->isMinimised()) << "the title bar's close hides it";
  EXPECT_FALSE(window->openedByUser());
  window->showWindow(platform::ui::ShowMode::Normal);
  EXPECT_FALSE(window->openedByUser()) << "a show of the program's own is no restore by the user";
}

TEST_F(DesktopStatusWindow, WithoutANotificationAreaHidingMinimisesToTheTaskBar) {
  // Qt's offscreen platform has no system tray, so the icon is refused.
  EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  window->showWindow(platform::ui::ShowMode::Hide);
  EXPECT_TRUE(window->isMinimised());
  // Minimised is not hidden: the widget stays visible so it keeps its task bar entry.
  EXPECT_TRUE(widget->isVisible());
  window->showWindow(platform::ui::ShowMode::Normal);
  EXPECT_FALSE(window->isMinimised());
}

// The setup tool's IP address field.
class DesktopAddressField : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bare template is built through the host with QuietEvents, so no dialog class reacts to
    // the field's input.
    window = host.createWindow(netsetup::setupDialogTemplate(), events);
    window->show(platform::ui::ShowMode::Normal);
    auto* widget = static_cast<QtWindow&>(*window).widget();
    widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
    // Field 1003 is a direct child found by name; its four octet editors are named octet0 to
    // octet3.
    field = widget->findChild<QWidget*>("1003");
  }
  // The index runs from 0 to 3; any other gives null.
  QLineEdit* octet(int index) const { return field->findChild<QLineEdit*>(QStringLiteral("octet%1").arg(index)); }

  QtHost host;
  QuietEvents events;
  std::unique_ptr<platform::ui::HostWindow> window;
  QWidget* field = nullptr;
};

TEST_F(DesktopAddressField, EachFieldIsNamedByTheLabelOnItsRow) {
  auto* widget = static_cast<QtWindow&>(*window).widget();
  // The accessible name of each address field must be the text of the label on its row.
  const std::pair<const char*, const char*> fields[] = {{"1003", "IP地址"}, {"1004", "子网掩码"}, {"1005", "默认网关"}};
  for (auto [id, label] : fields) {
    auto* accessible = QAccessible::queryAccessibleInterface(widget->findChild<QWidget*>(id));
    ASSERT_NE(accessible, nullptr) << id;
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), label) << id;
  }
}

TEST_F(DesktopAddressField, RefusesAnOctetAbove255AsItIsTyped) {
  // 2 and 5 are taken, but 256 would exceed 255, so the 6 is refused as it is typed.
  QTest::keyClicks(octet(0), "256");
  EXPECT_EQ(octet(0)->text(), "25");
  // The blank octets read as 0 in the dotted text.
  EXPECT_EQ(window->controlText(1003), "25.0.0.0");
}

TEST_F(DesktopAddressField, ThreeDigitsOrADotMoveToTheNextOctet) {
  octet(0)->setFocus();
  QTest::keyClicks(octet(0), "192");
  ASSERT_TRUE(octet(1)->hasFocus());
  // After the three digits 192 the focus is already on octet 1; typing 168 moves it on again and
  // the dot after that is swallowed, while a dot after a shorter octet such as 1 moves on by
  // itself.
  QTest::keyClicks(octet(1), "168.");
  ASSERT_TRUE(octet(2)->hasFocus());
  QTest::keyClicks(octet(2), "1.");
  ASSERT_TRUE(octet(3)->hasFocus());
  QTest::keyClicks(octet(3), "20");
  EXPECT_EQ(window->controlText(1003), "192.168.1.20");
}

TEST_F(DesktopAddressField, ReadsABlankOctetAs0AndSetsFromDottedText) {
  // An empty part stays blank in its editor yet reads as 0.
  window->setControlText(1003, "192.168..20");
  EXPECT_EQ(octet(2)->text(), "");
  EXPECT_EQ(window->controlText(1003), "192.168.0.20");
  // Leading zeros are dropped (001 reads as 1) and a value above 255 is clamped to 255 rather than
  // refused.
  window->setControlText(1003, "192.168.001.300");
  EXPECT_EQ(window->controlText(1003), "192.168.1.255");
  // Empty text blanks all four editors.
  window->setControlText(1003, "");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(octet(i)->text(), "") << i;
}

// What the user types into the setup dialog's IP field after a find filled
// it with 192.168.1.20, from its first octet selected as Tab leaves it.
// Keys: characters as typed; <bs>, <left>, <right>, and <paste> (Ctrl+V
// with `clipboard` on the clipboard).
struct TypingCase {
  const char* name;
  const char* keys;
  const char* reads;
  // The default empty clipboard is used by every case that never pastes.
  const char* clipboard = "";
};

class DesktopAddressTyping : public DesktopAddressField,
                             public ::testing::WithParamInterface<TypingCase> {
 protected:
  void press(std::string_view keys) {
    // The focus is read again for every key because typing moves it between octets.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      auto* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr) << "no focus before key " << i;
      // A plain character is clicked as it stands; only "<" starts a named key.
      if (keys[i] != '<') {
        QTest::keyClick(focus, keys[i]);
        continue;
      }
      // A named key runs to the next ">", and i is set to it so the loop's ++i resumes after it;
      // every "<" needs its ">", and names other than the four below press nothing.
      auto end = keys.find('>', i);
      auto name = keys.substr(i + 1, end - i - 1);
      i = end;
      if (name == "bs") QTest::keyClick(focus, Qt::Key_Backspace);
      if (name == "left") QTest::keyClick(focus, Qt::Key_Left);
      if (name == "right") QTest::keyClick(focus, Qt::Key_Right);
      if (name == "paste") QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
    }
  }
};

TEST_P(DesktopAddressTyping, GivesTheAddressAsTyped) {
  const auto& c = GetParam();
  // The clipboard is set before the field is filled, and only the paste cases read it.
  QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
  window->setControlText(1003, "192.168.1.20");
  // Entering by the Tab reason selects the whole first octet, which the assertion checks, so the
  // first digit typed replaces 192.
  octet(0)->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(octet(0)->selectedText(), "192");
  press(c.keys);
  EXPECT_EQ(window->controlText(1003), c.reads);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DesktopAddressTyping,
    ::testing::Values(
        // A dot right after three digits moved on is swallowed.
        TypingCase{"TheFoundAddressAgain", "192.168.1.20", "192.168.1.20"},
        TypingCase{"ShortOctetsAfterAFullOne", "127.0.0.9", "127.0.0.9"},
        TypingCase{"ADotInASelectedOctetStays", "10..5", "10.5.1.20"},
        TypingCase{"BackspaceAtAnOctetsStartGoesToThePreviousEnd", "10.2<bs><bs><bs>5", "15.0.1.20"},
        TypingCase{"ArrowsCrossOctets", "<right><right><right><right><right><right>5<left><left><bs>9",
                   "192.169.51.20"},
        TypingCase{"AnOctetAbove255IsRefusedAsTyped", "300.256", "30.25.1.20"},
        TypingCase{"PastingAnAddressFillsAllFour", "<paste>", "10.20.30.40", " 10.20.30.40\n"},
        TypingCase{"PastingNoAddressChangesNothing", "<paste>", "192.168.1.20", "10.20.30"},
        TypingCase{"PastingAnAddressWithAnOctetAbove255ChangesNothing", "<paste>", "192.168.1.20",
                   "300.1.1.1"},
        TypingCase{"PastingANumberGoesToTheOctet", "<paste>", "7.168.1.20", "7"}),
    [](const auto& param) { return std::string(param.param.name); });

// The status window is invalidated at every refresh; while it does not
// show (here minimised, as hiding is without a notification area) that
// must cost no painting, and showing it again paints it.
TEST(DesktopPainting, AWindowThatDoesNotShowIsNotPaintedUntilItShowsAgain) {
  DialogTemplate dialog{9, "paint", {80, 40}, "MS Shell Dlg", 8, false, false, {}, {}};
  // The single owner-drawn button, visible and enabled, is drawn through onDrawItem, so every
  // paint shows in the draws count.
  dialog.controls = {{1, ControlKind::OwnerDrawnButton, {0, 0, 40, 30}, "", true, true, false, false}};
  QtHost host;
  QuietEvents events;
  auto window = host.createWindow(dialog, events);
  window->show(platform::ui::ShowMode::Normal);
  // Waits up to two seconds for the first paint after showing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.draws > 0; }, 2000));
  window->show(platform::ui::ShowMode::Hide);
  ASSERT_TRUE(window->isMinimised());
  // The short wait lets any paint queued before the hide run before the count is reset, so it
  // cannot be counted as a paint while minimised.
  QTest::qWait(20);
  events.draws = 0;
  // Three invalidations and a 50 ms wait give the event loop time to paint if it were going to.
  for (int i = 0; i < 3; ++i) window->invalidate();
  QTest::qWait(50);
  EXPECT_EQ(events.draws, 0);
  window->show(platform::ui::ShowMode::Normal);
  // Showing again must bring a paint within two seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return events.draws > 0; }, 2000));
}

TEST(DesktopTimers, ARepeatingTimerFiresOnTheEventLoopUntilKilled) {
  DialogTemplate dialog{8, "timer", {40, 20}, "MS Shell Dlg", 8, false, false, {}, {}};
  QtHost host;
  QuietEvents events;
  auto window = host.createWindow(dialog, events);
  // Timer id 5 repeats every 5 ms and is delivered through onTimerDue.
  window->setTimer(5, std::chrono::milliseconds(5));
  // Two firings show that the timer repeats rather than firing once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return events.timers.size() >= 2; }, 2000));
  window->killTimer(5);
  auto fired = events.timers.size();
  // 30 ms is six periods, so any firing after the kill would show as a larger count.
  QTest::qWait(30);
  EXPECT_EQ(events.timers.size(), fired);
  // The first recorded id is checked as 5, so the id is passed through unchanged.
  EXPECT_EQ(events.timers.front(), 5);
}

}  // namespace

// QT_QPA_PLATFORM must be set before QApplication is built, because the platform plugin is chosen
// when it is constructed.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The system's language, which Qt's own texts follow.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) ::unsetenv(name);
  ::setenv("LANG", "zh_CN.UTF-8", 1);
  // The application is built before gtest parses the arguments, so Qt can take its own options
  // first, and it stays alive for every test.
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

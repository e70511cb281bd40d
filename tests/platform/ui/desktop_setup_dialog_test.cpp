// The setup dialog on the desktop host (Qt's offscreen platform) against the
// scripted printer on USB: a find with its box without an icon, the Yes/No
// question before doubtful settings, and the about box from the window's
// context menu, modal over the dialog. On TCP, a find held by the test
// shows the busy window: buttons disabled, no input, the wait cursor.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <optional>

#include "netsetup/ui/lan_setter_dlg.h"
#include "netsetup/core/setup_commands.h"
#include "netsetup/core/setup_texts.h"
#include "desktop/qt_host.h"
#include "tests/netsetup/setup_fixture.h"
#include "desktop/window.h"

namespace {

using platform::ui::qt::QtHost;

// Acts on the next modal window once its own event loop runs (a box or a
// dialog blocks the test's call until it closes).
void whenModal(std::function<void(QWidget*)> act) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    act(modal);
  });
  poll->start(5);
}

// What a box said, and the button it was closed with.
struct SeenBox {
  QString name;
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  std::optional<Qt::CursorShape> cursor;  // the application's override cursor
};

std::optional<Qt::CursorShape> overrideCursor() {
  auto* cursor = QApplication::overrideCursor();
  return cursor ? std::optional(cursor->shape()) : std::nullopt;
}

void answerBox(SeenBox& seen, QMessageBox::StandardButton button) {
  whenModal([&seen, button](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << modal->objectName().toStdString();
    seen = {box->objectName(), box->windowTitle(), box->text(), box->icon(), overrideCursor()};
    box->button(button)->click();
  });
}

class DesktopSetupDialog : public netsetup_test::SetupFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.create());
    widget = host.openWindow()->widget();
  }
  QWidget* control(int id) const { return widget->findChild<QWidget*>(QString::number(id)); }
  void click(int id) { QTest::mouseClick(control(id), Qt::LeftButton); }
  void type(int field, const char* dotted) {
    auto parts = QString::fromLatin1(dotted).split('.');
    for (int i = 0; i < 4; ++i) {
      auto* octet = control(field)->findChild<QLineEdit*>(QStringLiteral("octet%1").arg(i));
      octet->clear();
      QTest::keyClicks(octet, parts.value(i));
    }
  }
  // A find with no local driver IP: the printer answers, and a box without
  // an icon says the network driver is not installed.
  SeenBox find() {
    SeenBox seen;
    answerBox(seen, QMessageBox::Ok);
    click(netsetup::kIdFind);
    return seen;
  }
  std::string lastUsbCommand() const {
    return printer.usbCommands.empty() ? "" : printer.usbCommands.back();
  }

  QtHost host;
  netsetup::Clan_setterDlg dialog{host};
  QWidget* widget = nullptr;
};

TEST_F(DesktopSetupDialog, OpensWithTheFocusOnTheFirstTabStopThatCanTakeIt) {
  // 确定 (1) comes first but is hidden.
  EXPECT_EQ(widget->focusWidget(), control(netsetup::kIdCancel));
}

TEST_F(DesktopSetupDialog, FindFillsTheFieldsAndSaysInABoxWithoutAnIconThatNoDriverIsInstalled) {
  EXPECT_FALSE(control(netsetup::kIdIpField)->isEnabled());
  auto box = find();
  EXPECT_EQ(box.name, "message-box");
  EXPECT_EQ(box.caption, "WARNING");
  EXPECT_EQ(box.text, QString::fromUtf8("网络打印驱动未安装！"));
  EXPECT_EQ(box.icon, QMessageBox::NoIcon);
  EXPECT_EQ(box.cursor, Qt::ArrowCursor) << "a box during the find waits for the user";
  EXPECT_EQ(overrideCursor(), std::nullopt) << "the find is over";
  EXPECT_EQ(dialog.itemText(netsetup::kIdIpField), "192.168.1.20");
  EXPECT_EQ(dialog.itemText(netsetup::kIdMaskField), "255.255.255.0");
  EXPECT_TRUE(control(netsetup::kIdIpField)->isEnabled());
  EXPECT_TRUE(control(netsetup::kIdSave)->isEnabled());
  EXPECT_FALSE(control(netsetup::kIdLocalIpField)->isEnabled());
}

TEST_F(DesktopSetupDialog, DoubtfulSettingsAreAskedAboutAndSentOnlyAfterYes) {
  find();
  type(netsetup::kIdGatewayField, "10.0.0.1");
  SeenBox question;
  answerBox(question, QMessageBox::No);
  click(netsetup::kIdSave);
  EXPECT_EQ(question.name, "question-box");
  EXPECT_TRUE(question.text.startsWith(QString::fromUtf8("这些网络参数可能有误："))) << question.text.toStdString();
  EXPECT_EQ(lastUsbCommand(), "CheckMAC;") << "No sends nothing";

  type(netsetup::kIdGatewayField, "10.0.0.1");
  // After the Yes the save's check says in a box what the printer reports.
  SeenBox check;
  whenModal([&check](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << modal->objectName().toStdString();
    answerBox(check, QMessageBox::Ok);
    box->button(QMessageBox::Yes)->click();
  });
  click(netsetup::kIdSave);
  auto sent = netsetup::setIpCommand({192, 168, 1, 20}, {255, 255, 255, 0}, {10, 0, 0, 1});
  ASSERT_GE(printer.usbCommands.size(), 2u);
  EXPECT_EQ(printer.usbCommands.end()[-2], std::string(sent.begin(), sent.end()));
  EXPECT_EQ(lastUsbCommand(), "CheckIP;");
  EXPECT_EQ(check.text, QString::fromUtf8("检查：打印机现在报告新的网络参数"));
}

TEST_F(DesktopSetupDialog, EnterInAnAddressFieldGivesTheHiddenDefaultButtonsCommandThatClosesTheDialog) {
  find();
  auto* octet = control(netsetup::kIdIpField)->findChild<QLineEdit*>(QStringLiteral("octet2"));
  octet->setFocus();
  QTest::keyClick(octet, Qt::Key_Return);
  EXPECT_TRUE(dialog.hasEnded());
  EXPECT_EQ(dialog.result(), platform::ui::kCommandOk);
}

// The printer's connector, which holds the first connection attempt until
// the test lets it go (or a minute passed): a printer that takes as long
// as the test wants.
class HeldConnector final : public platform::net::Connector {
 public:
  explicit HeldConnector(platform::net::Connector& printer) : printer_(printer) {}
  platform::net::ConnectResult connect(const platform::net::Endpoint& peer,
                                       const platform::net::TcpLimits& limits) override {
    if (!holding_.exchange(true)) {
      waiting = true;
      // A window that does not wait beside the work never lets it go.
      release_.get_future().wait_for(std::chrono::minutes(1));
    }
    return printer_.connect(peer, limits);
  }
  void release() { release_.set_value(); }
  std::atomic<bool> waiting{false};

 private:
  platform::net::Connector& printer_;
  std::atomic<bool> holding_{false};
  std::promise<void> release_;
};

class DesktopSetupDialogOnTcp : public DesktopSetupDialog {
 protected:
  DesktopSetupDialogOnTcp() {
    printer.onUsb = false;
    setLocalIp("192.168.1.20");
  }
  // Runs `act` once the held connection attempt waits.
  void whileHeld(std::function<void()> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [this, poll, act] {
      if (!held.waiting) return;
      poll->stop();
      poll->deleteLater();
      act();
      held.release();
    });
    poll->start(5);
  }
  bool enabled(int id) const { return control(id)->isEnabled(); }

  HeldConnector held{printer};
  testing_support::Installed<platform::net::Connector> installedHeld{platform::net::setConnector, &held};
};

TEST_F(DesktopSetupDialogOnTcp, WhileAFindWaitsItsButtonsAreDisabledTakeNoInputAndTheCursorShowsWork) {
  using netsetup::kIdCancel;
  using netsetup::kIdFind;
  using netsetup::kIdSave;
  control(kIdFind)->setFocus();
  std::map<int, bool> enabledWhileHeld;
  std::optional<Qt::CursorShape> cursorWhileHeld;
  whileHeld([&] {
    for (int id : {kIdFind, kIdSave, kIdCancel}) enabledWhileHeld[id] = enabled(id);
    cursorWhileHeld = overrideCursor();
    // A second find, the close button and Esc, all dropped.
    click(kIdFind);
    click(kIdCancel);
    QTest::keyClick(widget, Qt::Key_Escape);
    QTest::keyClick(widget, Qt::Key_Space);
  });
  click(kIdFind);
  EXPECT_EQ(enabledWhileHeld, (std::map<int, bool>{{kIdFind, false}, {kIdSave, false}, {kIdCancel, false}}));
  EXPECT_EQ(cursorWhileHeld, Qt::WaitCursor);
  EXPECT_FALSE(dialog.hasEnded()) << "neither the close button nor Esc reached the dialog";
  EXPECT_EQ(printer.networkCommands(), (std::vector<std::string>{"CheckIP;", "CheckMAC;"})) << "one find";
  // The find's own outcome: the printer found, so save is enabled now.
  EXPECT_TRUE(enabled(kIdFind));
  EXPECT_TRUE(enabled(kIdSave));
  EXPECT_TRUE(enabled(kIdCancel));
  EXPECT_EQ(overrideCursor(), std::nullopt);
  EXPECT_EQ(widget->focusWidget(), control(kIdFind)) << "the find button has its focus back";
  EXPECT_EQ(dialog.itemText(netsetup::kIdIpField), "192.168.1.20");
}

// The test's main runs in the language zh_CN.
TEST(DesktopBoxes, TheStandardButtonsSpeakTheSystemsLanguage) {
  QtHost host;
  auto buttonTexts = [](std::function<void()> open) {
    QStringList texts;
    whenModal([&texts](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      for (auto* button : box->buttons()) texts << button->text().remove(QRegularExpression(R"(\(&.\)|&)"));
      box->buttons().front()->click();
    });
    open();
    texts.sort();
    return texts.join(QLatin1Char(' ')).toStdString();
  };
  EXPECT_EQ(buttonTexts([&] { host.show({"WARNING", "通讯错误", platform::ui::MessageIcon::None}); }), "确定");
  EXPECT_EQ(buttonTexts([&] { host.ask({"WARNING", "?", platform::ui::MessageIcon::None}); }), "否 是");
}

TEST_F(DesktopSetupDialog, AboutBoxFromTheContextMenuIsModalOverTheDialogUntilItsOk) {
  auto* about = widget->findChild<QAction*>(QStringLiteral("system-16"));
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->text(), QString::fromUtf8("关于 QZ3317VT网络打印机参数设置(&A)..."));
  EXPECT_EQ(widget->contextMenuPolicy(), Qt::ActionsContextMenu);
  QString seenName;
  QWidget* seenParent = nullptr;
  whenModal([&](QWidget* modal) {
    seenName = modal->objectName();
    seenParent = modal->parentWidget();
    QTest::mouseClick(modal->findChild<QWidget*>(QStringLiteral("1")), Qt::LeftButton);
  });
  about->trigger();
  EXPECT_EQ(seenName, "dialog-100");
  EXPECT_EQ(seenParent, widget);
  EXPECT_EQ(host.openWindow()->widget(), widget) << "the dialog is the top window again";
  find();
  EXPECT_EQ(dialog.itemText(netsetup::kIdIpField), "192.168.1.20");
}

}  // namespace

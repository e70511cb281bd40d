// One dialog window of the desktop host: a top-level Qt widget built from a
// template, carrying out the HostWindow contract of ui/host.h.
//
// Events reach the dialog one at a time: an event that arrives while the
// dialog still handles one (a message box or a menu runs the event loop
// inside a handler) waits until the handler returns; a timer waiting that
// way fires once. Each control's widget is named by its id (objectName), the
// window by "dialog-ID", so that tests and accessibility tools find them.
//
// The window manager owns the title bar's system menu, so the items a
// template adds to it are the actions of the window's context menu (a right
// click on the dialog's background), each named "system-ID".
//
// A busy window (runBusy) runs the work on a thread of its own while its
// loop keeps painting it and answering screen readers; meanwhile its
// buttons are disabled, an application-wide filter drops the input meant
// for it, and the application shows the wait cursor.
//
// The window's desktop notification goes to the freedesktop notification
// service of the session bus; an action invoked there clicks its button.
// Where the session bus has a StatusNotifierItem host, the notification
// icon goes there with its menu exported (com.canonical.dbusmenu), and the
// host's Activate opens as a double click does.
#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desktop/snapshot.h"
#include "ui/host.h"

class QMenu;
class QSocketNotifier;
class QSystemTrayIcon;
class QTimer;

namespace platform::ui::qt {

class DesktopNotifier;
class DialogWidget;

class QtWindow final : public HostWindow {
 public:
  // With a snapshot wanted, the window clicks the snapshot's buttons once
  // it is first painted, saves its picture to the snapshot's PNG file, and
  // then ends as after postQuit.
  QtWindow(const DialogTemplate& dialog, WindowEvents& events, Snapshot snapshot);
  ~QtWindow() override;

  QWidget* widget() const;
  // Makes this window modal to `below`, which it is centred over, as an
  // about box is over its dialog; `below` outlives this window.
  void makeModalTo(QtWindow& below);

  int runModal() override;
  void endDialog(int result) override;
  void postQuit() override { endDialog(-1); }
  void watchEndRequest(int fd) override;
  void show(ShowMode mode) override;
  bool isVisible() const override;
  bool isMinimised() const override;
  void move(Point topLeft) override;
  void setTopmost(bool topmost) override;
  void bringToForeground() override;
  Size clientSize() const override;
  bool setIcon(int imageId) override;
  void invalidate() override;
  void showControl(int id, bool visible) override;
  void enableControl(int id, bool enabled) override;
  bool isControlEnabled(int id) const override;
  void setControlText(int id, const std::string& text) override;
  std::string controlText(int id) const override;
  void setTimer(int id, std::chrono::milliseconds period) override;
  void killTimer(int id) override;
  bool addNotifyIcon(const NotifyIcon& icon) override;
  bool modifyNotifyIcon(const NotifyIcon& icon) override;
  bool removeNotifyIcon(int id) override;
  bool showNotification(const DesktopNotification& notification) override;
  void closeNotification() override;
  void runBusy(const std::function<void()>& work) override;
  void callOnWindowThread(const std::function<void()>& call) override;
  bool showPopupMenu(const MenuTemplate& menu, Point screen) override;
  Point cursorPosition() const override;

  // Runs `event` now, or after the event the dialog is handling.
  void deliver(std::function<void()> event);
  // Runs `nested` (a modal box) now; events that arrive meanwhile wait
  // until it returns and the dialog's current event, if any, has ended.
  void holdEvents(const std::function<void()>& nested);
  // The widget's own events.
  void userMinimised();
  void userRestored();
  void painted();

 private:
  friend class DialogWidget;
  void build(const DialogTemplate& dialog);
  void addSystemMenu(const std::vector<MenuItem>& items);
  void focusFirstTabStop();
  void deliverTimer(int id);
  // Icons added while the desktop had no notification area wait in kept_
  // until one appears.
  void keepIcon(const NotifyIcon& icon);
  void addKeptIcons();
  void stopTrayWatch();
  void showIcon(const NotifyIcon& icon);
  // A menu of the template's items, each giving its command; `parent`
  // owns it.
  QMenu* popupMenu(const MenuTemplate& menu, QWidget* parent);
  void enterBusy();
  void leaveBusy();
  void clickForSnapshot();
  void saveSnapshot();

  WindowEvents& events_;
  std::unique_ptr<DialogWidget> widget_;
  std::map<int, QWidget*> controls_;
  std::vector<QWidget*> tabStops_;  // in tab order
  bool shownOnce_ = false;
  std::map<int, QTimer*> timers_;
  std::map<int, QSystemTrayIcon*> icons_;
  std::map<int, QMenu*> iconMenus_;  // the menus given to a StatusNotifierItem host
  std::map<int, NotifyIcon> kept_;
  QTimer* trayWatch_ = nullptr;  // runs while kept_ holds an icon
  static constexpr int kTrayWatchPeriodMs = 1000;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<DesktopNotifier> notifier_;
  std::unique_ptr<QSocketNotifier> endRequest_;
  QEventLoop loop_;
  bool running_ = false;
  bool ended_ = false;
  int result_ = -1;
  bool handling_ = false;
  bool changingStateOurselves_ = false;
  std::deque<std::function<void()>> waiting_;
  // While runBusy runs: the states the push buttons take afterwards, the
  // control that had the focus, and the filter that drops input.
  std::map<int, bool> busyButtons_;
  QPointer<QWidget> busyFocus_;
  std::unique_ptr<QObject> busyInput_;
  std::set<int> timersWaiting_;
  Snapshot snapshot_;
  bool snapshotTaken_ = false;
};

}  // namespace platform::ui::qt

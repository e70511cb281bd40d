// The dialog host contract: what a front end (the headless host for tests
// and terminals, a desktop toolkit) provides so that a dialog of the
// framework (ui/dialog.h) can run on it.
//
// A host carries out templates and reports what the user does; it holds no
// knowledge of any program. Every call below is made, and every event is
// delivered, on the one thread that runs the host's event loop, except
// what HostWindow::runBusy's work hands over with callOnWindowThread. Events are
// delivered one at a time: a host never starts an event while the dialog is
// still handling the previous one, except where a call below says it runs a
// handler itself. Texts are UTF-8 both ways.
//
// The process host is chosen once, at the first call of host(), which the
// programs make only when they show a window or a message box, by the
// environment variable QZ3317VT_UI:
//   "headless"  ui/headless_host.h
//   "desktop"   the desktop host, a module loaded at that moment (ui/qt/),
//               where a display is available (X11 DISPLAY or Wayland
//               WAYLAND_DISPLAY, or Qt's offscreen platform by QT_QPA_PLATFORM)
//   unset or empty: the desktop host where a display is available, the
//               headless host otherwise (without a word: that is the
//               terminal's normal case)
// A desktop request without a display, a desktop host (asked for or
// chosen) whose module cannot be loaded or started, and a value that names
// no host are reported on standard error and the headless host runs, so a
// monitor without a display still carries out its duties. Tests run with
// QZ3317VT_UI=headless unless they test the desktop. QZ3317VT_UI_MODULE names the module's file where it is
// not beside the program (or in ../lib/qz3317vt, or ../lib/<triplet>/qz3317vt in a Debian build, from it).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialog_template.h"
#include "ui/geometry.h"
#include "ui/message_box.h"

namespace platform::ui {

// Command ids the dialog gives for keys, as dialogs of the platform do.
inline constexpr int kCommandOk = 1;      // Enter in a dialog without a default button
inline constexpr int kCommandCancel = 2;  // Esc

// The keys a dialog gives a command for.
enum class DialogKey {
  Enter,   // while no push button has the focus
  Escape,
};

enum class ShowMode { Normal, Hide };

// Mouse events on a notification icon, as a dialog hears them.
enum class IconMouse { LeftDown, LeftUp, LeftDoubleClick, RightDown, RightUp };
// A click on a notification icon, as a host reports it.
enum class IconClick { Left, Right, Double };

// Drawing surface of one paint request of an owner-drawn control.
class Painter {
 public:
  virtual ~Painter() = default;
  // Draws the whole image stretched into `target` (control pixels, relative
  // to the control's top left); a designed image of the same id takes the
  // pixels' place (ui/dialog_template.h). Optional for a host without a
  // screen to render, which still records what was drawn.
  virtual void drawImage(const Image& image, const Rect& target) = 0;
};

// The notification-area icon of a window.
struct NotifyIcon {
  int id = 0;
  const Image* image = nullptr;  // kept alive by the caller while the icon exists
  std::string tip;
  // The menu the icon's owner pops up on a right click, kept alive by the
  // caller while the icon exists; nullptr for none. A notification area
  // that shows an icon's menu itself (a StatusNotifierItem host) is given
  // it, and an item picked there arrives as onCommand, as from the pop-up.
  const MenuTemplate* menu = nullptr;
};

// How a desktop notification asks for attention.
enum class Urgency { Low, Normal, Critical };

// The desktop notification of a window (the desktop's notification
// service, where it has one). Each action names a push button of the
// window by its control id, with the button's text without the access key;
// invoking it is a click on that button, heard as onCommand only while the
// button shows and is enabled.
struct DesktopNotification {
  std::string title;
  std::string body;
  Urgency urgency = Urgency::Normal;
  std::vector<MenuItem> actions;
  friend bool operator==(const DesktopNotification&, const DesktopNotification&) = default;
};

struct ScreenMetrics {
  Size screen;        // the whole display, pixels
  int fullHeight = 0; // the display height the system metrics report
  Rect workArea;      // the display without the taskbar
};

// What the dialog hears from its host. Implemented by ui::Dialog.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // Once, after the window and its controls exist and before it is shown.
  // When it returns and the dialog has not ended, the host shows the window.
  virtual void onInitDialog() = 0;
  // A push button clicked (or its access key, or Enter while it has the
  // focus), or a pop-up menu item picked (its command id).
  virtual void onCommand(int id) = 0;
  // A key the dialog gives a command for. The dialog decides which command
  // (ui/dialog.h), so every host follows one rule.
  virtual void onKey(DialogKey key) = 0;
  // A timer set with HostWindow::setTimer is due. A timer that fell behind
  // is reported once, not once per missed period. A report may come for a
  // timer stopped after it was due: the dialog drops it (ui/dialog.h).
  virtual void onTimerDue(int id) = 0;
  // The close request of the title bar or the system menu.
  virtual void onClose() = 0;
  // An item the template adds to the window's system menu was picked (its
  // command id).
  virtual void onSystemCommand(int id) = 0;
  // The window became minimised (after the host minimised it).
  virtual void onMinimised() = 0;
  // The user brought the minimised window back (from the task bar); not
  // sent for show(Normal).
  virtual void onRestored() = 0;
  // A click on a notification icon this window added. The dialog turns it
  // into the mouse events its handlers hear (ui/dialog.h), so every host
  // follows one rule. A notification area whose icons know one activation
  // only (a StatusNotifierItem host's Activate, a left click there) reports
  // it as Double: it opens what a double click opens.
  virtual void onIconClick(int iconId, IconClick click) = 0;
  // A paint request of an owner-drawn control; `item` is its rectangle in
  // its own pixels (x and y 0).
  virtual void onDrawItem(int controlId, Painter& painter, const Rect& item) = 0;
  // The text colour of a static control, asked at each painting of it;
  // nullopt keeps the host's own colour.
  virtual std::optional<Rgb> onControlColour(int controlId) = 0;
  // Once, when the window is destroyed; no event follows.
  virtual void onDestroy() = 0;
  // The descriptor given to HostWindow::watchEndRequest became readable:
  // the process was asked to end. Once, as an event of its own.
  virtual void onEndRequested() {}
};

// One window made from a dialog template. All control calls name a control
// of the template; a host ignores an id the template lacks.
class HostWindow {
 public:
  virtual ~HostWindow() = default;

  // Runs the event loop until endDialog or postQuit; returns the result of
  // endDialog, or -1 after postQuit. Returns at once when the dialog already
  // ended (during onInitDialog). Hosts may refuse to nest it.
  virtual int runModal() = 0;
  // Ends the modal run with `result` once the current event returns; the
  // window hides at once.
  virtual void endDialog(int result) = 0;
  // Ends the modal run once the current event returns, result -1.
  virtual void postQuit() = 0;
  // Watches `fd` (base/end_signals.h) from now on, in the modal run and
  // whatever else the host waits on: once it is readable, the dialog hears
  // onEndRequested, once, after the event it is handling, if any. The host
  // only reads its readiness. -1 stops watching.
  virtual void watchEndRequest(int fd) = 0;

  // Window state. show(Normal) also restores a minimised window; show(Hide)
  // of a window that does not show yet leaves it so.
  virtual void show(ShowMode mode) = 0;
  virtual bool isVisible() const = 0;
  virtual bool isMinimised() const = 0;
  // Moves the outer top left corner to `topLeft` (screen pixels), keeping
  // the size, and raises the window to the top of the z-order.
  virtual void move(Point topLeft) = 0;
  virtual void setTopmost(bool topmost) = 0;
  virtual void bringToForeground() = 0;
  // Client area in pixels.
  virtual Size clientSize() const = 0;
  // Makes the host's image resource `imageId` the window's large and small
  // icon; false when the host has no such image, and the window keeps the
  // host's default icon.
  virtual bool setIcon(int imageId) = 0;
  // Asks for the whole window, controls included, to be painted again;
  // the painting happens after the current event, while the window shows.
  virtual void invalidate() = 0;

  // Controls.
  virtual void showControl(int id, bool visible) = 0;
  virtual void enableControl(int id, bool enabled) = 0;
  virtual bool isControlEnabled(int id) const = 0;
  virtual void setControlText(int id, const std::string& text) = 0;
  virtual std::string controlText(int id) const = 0;

  // Repeating timers by id on the host's clock (base/clock.h). Setting an id
  // that runs restarts it with the new period from now.
  virtual void setTimer(int id, std::chrono::milliseconds period) = 0;
  // Stopping an id that does not run does nothing.
  virtual void killTimer(int id) = 0;

  // Notification icon. Each returns false when the host has no
  // notification area or the call failed; the window works on without it.
  // An icon added while the desktop has no notification area is kept and
  // shown once one appears (a panel that starts after the program), and
  // then works as if its add had succeeded. Mouse events arrive as
  // onIconClick. Removing an absent icon, shown or kept, is harmless.
  // A window is never withdrawn while no icon of it shows: show(Hide) then
  // minimises it to the task bar instead, so that the user can bring it
  // back; isVisible() then stays true.
  virtual bool addNotifyIcon(const NotifyIcon& icon) = 0;
  virtual bool modifyNotifyIcon(const NotifyIcon& icon) = 0;
  virtual bool removeNotifyIcon(int id) = 0;

  // Shows `notification` as the window's one desktop notification,
  // replacing the one it shows, if any. False where the desktop has no
  // notification service: nothing is shown then and the window works on.
  virtual bool showNotification(const DesktopNotification& notification) = 0;
  // Withdraws the window's notification; nothing when none shows.
  virtual void closeNotification() = 0;

  // Runs `work`, a long wait on something outside (a printer's reply),
  // while the window shows that it is busy: its push buttons are disabled,
  // the cursor over it shows work, and it takes no input (clicks and keys
  // meant for it are dropped, not kept for later). Returns once `work` has
  // returned; the buttons take back their states, the cursor its shape.
  // The desktop host runs `work` on a thread of its own and keeps the
  // window painted and readable meanwhile; `work` then reaches the window,
  // its dialog and the host only inside callOnWindowThread. A message box
  // shown that way takes input and shows the normal cursor. enableControl
  // on a push button during the run sets the state it takes afterwards,
  // and isControlEnabled reports that state. Not nested.
  virtual void runBusy(const std::function<void()>& work) = 0;
  // Runs `call` on the thread of the host's event loop and returns once it
  // has returned; on that thread it runs at once.
  virtual void callOnWindowThread(const std::function<void()>& call) = 0;

  // Shows a pop-up menu with its top left at `screen`. A picked item
  // arrives later as onCommand; a menu closed elsewhere sends nothing.
  // Returns false when the menu could not be shown.
  virtual bool showPopupMenu(const MenuTemplate& menu, Point screen) = 0;
  virtual Point cursorPosition() const = 0;
};

class Host : public MessageBoxHost {
 public:
  // Makes the window of `dialog`, hidden, with the template's controls and
  // texts; the template and the events outlive the window. A window made
  // while another is open is modal to it (an about box over a dialog): the
  // one below takes no input until it is destroyed. Returns nullptr when the
  // host cannot make one (the headless host holds two at most).
  virtual std::unique_ptr<HostWindow> createWindow(const DialogTemplate& dialog,
                                                   WindowEvents& events) = 0;
  virtual ScreenMetrics screen() const = 0;
  // MessageBoxHost::show: a modal box with an OK button over the open
  // window, if any; returns when it is closed.
  // A modal box with Yes and No buttons over the open window, if any;
  // returns when it is closed: true for Yes, false for No or a box closed
  // any other way.
  virtual bool ask(const MessageBoxRequest& request) = 0;
};

// The process's host, chosen from QZ3317VT_UI at the first call.
Host& host();

}  // namespace platform::ui

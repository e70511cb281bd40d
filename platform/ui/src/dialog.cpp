// The framework's dialog: life cycle and forwarding to the host window.
#include "ui/dialog.h"

#include <algorithm>

namespace platform::ui {

Dialog::Dialog(const DialogTemplate& dialogTemplate, Host& host)
    : template_(dialogTemplate), host_(host) {}

Dialog::~Dialog() {
  // A derived dialog is already gone here, so its onDestroy cannot run;
  // a program that needs it calls destroyWindow itself.
  window_.reset();
}

// Fails when a window already exists or the host gives none. ended_ and result_ are reset so a
// dialog can be created again after it ended. An end request watched before creation is handed to
// the new window here. onInitDialog runs before the window is shown, and a dialog that ends inside
// it is never shown.
bool Dialog::create() {
  if (window_) return false;
  ended_ = false;
  result_ = -1;
  window_ = host_.createWindow(template_, *this);
  if (!window_) return false;
  if (endRequestFd_ >= 0) window_->watchEndRequest(endRequestFd_);
  onInitDialog();
  if (!ended_) window_->show(ShowMode::Normal);
  return true;
}

// Returns -1 when creation fails and otherwise what the window's modal run returns. The window is
// destroyed before returning, so onDestroy runs once for each modal run.
int Dialog::doModal() {
  if (!create()) return -1;
  int result = window_->runModal();
  destroyWindow();
  return result;
}

// onDestroy runs while window_ is still set, so the forwarding calls it makes still reach the
// window. A second call, or a call before create, does nothing.
void Dialog::destroyWindow() {
  if (!window_) return;
  onDestroy();
  window_.reset();
}

void Dialog::onCommand(int id) {
  if (id == kCommandOk) return onOk();
  if (id == kCommandCancel) return onCancel();
  onControlCommand(id);
}

void Dialog::onKey(DialogKey key) {
  if (key == DialogKey::Escape) return onCommand(kCommandCancel);
  // Enter goes to the first default push button in template order. With no such button Enter acts
  // as OK, and when that button is disabled Enter does nothing.
  const auto& controls = template_.controls;
  auto isDefault = [](const ControlTemplate& c) { return c.kind == ControlKind::DefaultPushButton; };
  auto button = std::find_if(controls.begin(), controls.end(), isDefault);
  if (button == controls.end()) return onCommand(kCommandOk);
  if (isControlEnabled(button->id)) onCommand(button->id);
}

// A single click is split into a down and an up notification, and the up is skipped when the down
// handler ended the dialog. A double click sends LeftDoubleClick alone.
void Dialog::onIconClick(int iconId, IconClick click) {
  if (click == IconClick::Double) return onNotifyIcon(iconId, IconMouse::LeftDoubleClick);
  bool left = click == IconClick::Left;
  onNotifyIcon(iconId, left ? IconMouse::LeftDown : IconMouse::RightDown);
  if (!ended_) onNotifyIcon(iconId, left ? IconMouse::LeftUp : IconMouse::RightUp);
}

// timers_ holds the ids started through setTimer and not killed since, so a tick for a killed
// timer is dropped, as is every tick after the dialog ended.
void Dialog::onTimerDue(int id) {
  if (!ended_ && timers_.count(id)) onTimer(id);
}

// ended_ is set at once, so code still running in the same handler sees the end: create skips
// showing, onIconClick skips the up. Without a window nothing is recorded.
void Dialog::endDialog(int result) {
  if (!window_) return;
  ended_ = true;
  result_ = result;
  window_->endDialog(result);
}

// A quit ends the dialog with -1, the same result a failed doModal gives.
void Dialog::postQuit() {
  if (!window_) return;
  ended_ = true;
  result_ = -1;
  window_->postQuit();
}

// The descriptor is kept so that a later create passes it to its window; with a live window it
// takes effect at once.
void Dialog::watchEndRequest(int fd) {
  endRequestFd_ = fd;
  if (window_) window_->watchEndRequest(fd);
}

void Dialog::showWindow(ShowMode mode) {
  if (window_) window_->show(mode);
}
bool Dialog::isVisible() const { return window_ && window_->isVisible(); }
bool Dialog::isMinimised() const { return window_ && window_->isMinimised(); }
void Dialog::moveWindow(Point topLeft) {
  if (window_) window_->move(topLeft);
}
void Dialog::setTopmost(bool topmost) {
  if (window_) window_->setTopmost(topmost);
}
void Dialog::bringToForeground() {
  if (window_) window_->bringToForeground();
}
bool Dialog::setIcon(int imageId) { return window_ && window_->setIcon(imageId); }
Size Dialog::clientSize() const { return window_ ? window_->clientSize() : Size{}; }
void Dialog::invalidate() {
  if (window_) window_->invalidate();
}

void Dialog::showControl(int id, bool visible) {
  if (window_) window_->showControl(id, visible);
}
// Without a window the work runs directly on the caller, as onWindowThread does with its call.
void Dialog::runBusy(const std::function<void()>& work) {
  if (!window_) return work();
  window_->runBusy(work);
}
void Dialog::onWindowThread(const std::function<void()>& call) {
  if (!window_) return call();
  window_->callOnWindowThread(call);
}
void Dialog::enableControl(int id, bool enabled) {
  if (window_) window_->enableControl(id, enabled);
}
void Dialog::setItemText(int id, const std::string& text) {
  if (window_) window_->setControlText(id, text);
}
// The number is written as decimal text, e.g. 42 becomes "42".
void Dialog::setItemNumber(int id, unsigned value) { setItemText(id, std::to_string(value)); }
bool Dialog::isControlEnabled(int id) const { return window_ && window_->isControlEnabled(id); }
std::string Dialog::itemText(int id) const { return window_ ? window_->controlText(id) : ""; }

// Without a window no timer starts and the id is not recorded, so a later onTimerDue for it is
// ignored.
void Dialog::setTimer(int id, std::chrono::milliseconds period) {
  if (!window_) return;
  timers_.insert(id);
  window_->setTimer(id, period);
}
// The id is dropped even without a window, so a stale tick is never delivered.
void Dialog::killTimer(int id) {
  timers_.erase(id);
  if (window_) window_->killTimer(id);
}
bool Dialog::addNotifyIcon(const NotifyIcon& icon) {
  return window_ && window_->addNotifyIcon(icon);
}
bool Dialog::modifyNotifyIcon(const NotifyIcon& icon) {
  return window_ && window_->modifyNotifyIcon(icon);
}
bool Dialog::removeNotifyIcon(int id) { return window_ && window_->removeNotifyIcon(id); }
bool Dialog::showNotification(const DesktopNotification& notification) {
  return window_ && window_->showNotification(notification);
}
void Dialog::closeNotification() {
  if (window_) window_->closeNotification();
}
bool Dialog::showPopupMenu(const MenuTemplate& menu, Point screen) {
  return window_ && window_->showPopupMenu(menu, screen);
}
Point Dialog::cursorPosition() const { return window_ ? window_->cursorPosition() : Point{}; }

}  // namespace platform::ui

// The freedesktop notification client of a window.
#include "desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace platform::ui::qt {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAppName = QStringLiteral("QZ3317VT");

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Maps the urgency to the byte value that the freedesktop "urgency" hint takes. A value outside
// the enum falls through the switch and is sent as normal (1).
uchar urgencyByte(Urgency urgency) {
  switch (urgency) {
    case Urgency::Low: return 0;
    case Urgency::Normal: return 1;
    case Urgency::Critical: return 2;
  }
  return 1;
}

}  // namespace

DesktopNotifier::DesktopNotifier(std::function<void(int commandId)> onAction) : onAction_(std::move(onAction)) {}

bool DesktopNotifier::show(const DesktopNotification& notification) {
  auto bus = QDBusConnection::sessionBus();
  // Without a session bus or a running service, it returns before any state changes, so nothing
  // waits to be sent later.
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kService)) return false;
  // The signal subscriptions are made once per notifier, at the first show that finds the service.
  if (!listening_) {
    listening_ = true;
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
  }
  // Only the latest wish is kept. A show that comes while a call is on its way replaces the
  // earlier wish, and answered() sends it.
  wanted_ = notification;
  changed_ = true;
  send();
  return true;
}

void DesktopNotifier::close() {
  // With nothing wanted and no call on its way, there is nothing to close, so no call is sent.
  if (!wanted_ && !onItsWay_) return;
  wanted_.reset();
  changed_ = true;
  send();
}

void DesktopNotifier::send() {
  // At most one call is on its way at a time. If a call is pending, changed_ stays true, so
  // answered() sends the latest wish.
  if (onItsWay_ || !changed_) return;
  changed_ = false;
  auto bus = QDBusConnection::sessionBus();
  QDBusMessage call;
  if (wanted_) {
    QStringList actions;
    for (const auto& a : wanted_->actions) actions << QString::number(a.commandId) << fromUtf8(a.text);
    QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(urgencyByte(wanted_->urgency))}};
    call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // shownId_ is the replaces id: 0 asks for a new notification, and any other value replaces the
    // one shown. The expire timeout of -1 leaves the timeout to the server. The actions list pairs
    // each key with its label, so command 7 "Open" becomes "7", "Open".
    call << kAppName << shownId_ << QString() << fromUtf8(wanted_->title) << fromUtf8(wanted_->body) << actions
         << hints << -1;
  } else {
    // A notification that was never shown, or one the server already closed, needs no
    // CloseNotification.
    if (shownId_ == 0) return;
    call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << shownId_;
    // The id is cleared before the answer comes, so a show made meanwhile creates a new
    // notification.
    shownId_ = 0;
  }
  onItsWay_ = true;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, &DesktopNotifier::answered);
}

void DesktopNotifier::answered(QDBusPendingCallWatcher* call) {
  onItsWay_ = false;
  // Only Notify answers with one uint, the id shown. A failed reply, or the empty reply to
  // CloseNotification, leaves shownId_ as it is.
  QDBusPendingReply<uint> reply = *call;
  // A service that went away leaves nothing to replace or close.
  if (reply.isValid() && reply.count() == 1) shownId_ = reply.value();
  call->deleteLater();
  // Sends whatever changed while the call was on its way.
  send();
}

void DesktopNotifier::actionInvoked(uint id, const QString& key) {
  // The signal reaches this notifier for every notification of the service, so ids other than the
  // one shown are ignored.
  if (id == 0 || id != shownId_) return;
  bool number = false;
  // Keys are the command ids sent in Notify. A key that is not a number, such as a server's
  // "default", is dropped.
  int commandId = key.toInt(&number);
  if (number) onAction_(commandId);
}

void DesktopNotifier::notificationClosed(uint id, uint /*reason*/) {
  // Once closed, the id is not reused, so the next show creates a new notification instead of
  // replacing.
  if (id != 0 && id == shownId_) shownId_ = 0;
}

}  // namespace platform::ui::qt

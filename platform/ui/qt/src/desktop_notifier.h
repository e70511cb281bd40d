// A window's desktop notification through the freedesktop notification
// service (org.freedesktop.Notifications on the session bus). No call
// waits for the service: while one is on its way, the latest wish waits
// and goes once it is answered.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "ui/host.h"

class QDBusPendingCallWatcher;

namespace platform::ui::qt {

class DesktopNotifier final : public QObject {
  Q_OBJECT

 public:
  // `onAction` hears the command id of an action the user invoked.
  explicit DesktopNotifier(std::function<void(int commandId)> onAction);

  // False, and nothing is sent, where no notification service runs.
  bool show(const DesktopNotification& notification);
  void close();

 private slots:
  void actionInvoked(uint id, const QString& key);
  void notificationClosed(uint id, uint reason);

 private:
  void send();
  void answered(QDBusPendingCallWatcher* call);

  std::function<void(int)> onAction_;
  bool listening_ = false;
  std::optional<DesktopNotification> wanted_;  // nullopt: none shows
  bool changed_ = false;                       // wanted_ is not sent yet
  bool onItsWay_ = false;
  uint shownId_ = 0;
};

}  // namespace platform::ui::qt

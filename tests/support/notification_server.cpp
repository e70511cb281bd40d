// A freedesktop notification server of a test's own: it owns
// org.freedesktop.Notifications on the session bus it is given, writes one
// line per call on standard output and invokes actions on request.
//
// Output lines:
//   ready
//   notify ID REPLACES URGENCY SUMMARY|BODY|KEY=TEXT,KEY=TEXT
//   close ID
// Input lines:
//   invoke ID KEY   emits ActionInvoked(ID, KEY)
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

#include "line_driven_tool.h"

namespace {

using testing_support::say;

// The service name, object path and interface are the fixed ones clients look up for desktop
// notifications.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Handles calls by hand as a virtual object and offers no introspection data.
class Server final : public QDBusVirtualObject {
 public:
  QString introspect(const QString& /*path*/) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    // Returning false for other interfaces, or for unknown or malformed members, leaves the
    // message to Qt's default handling.
    if (message.interface() != kInterface) return false;
    const auto args = message.arguments();
    const auto member = message.member();
    // Notify carries eight arguments: the code reads replaces at 1, summary at 3, body at 4,
    // actions at 5 and hints at 6.
    if (member == QStringLiteral("Notify") && args.size() == 8) {
      uint replaces = args[1].toUInt();
      // A nonzero replaces keeps that ID and leaves the counter alone; otherwise IDs count from 1,
      // e.g. two new notices get 1 and 2, then one replacing 1 gets 1 again.
      uint id = replaces != 0 ? replaces : ++last_;
      QStringList actions = args[5].toStringList();
      QStringList pairs;
      // Actions come as a flat key, text list; ["open","Open"] becomes "open=Open", and an odd
      // trailing key is dropped.
      for (int i = 0; i + 1 < actions.size(); i += 2) pairs << actions[i] + QLatin1Char('=') + actions[i + 1];
      auto hints = qdbus_cast<QVariantMap>(args[6]);
      // Urgency is written as -1 when the hint is absent.
      int urgency = hints.contains(QStringLiteral("urgency")) ? hints[QStringLiteral("urgency")].toInt() : -1;
      say(QStringLiteral("notify %1 %2 %3 %4|%5|%6")
              .arg(id).arg(replaces).arg(urgency)
              .arg(args[3].toString(), args[4].toString(), pairs.join(QLatin1Char(','))));
      // The reply carries the ID, which the client then uses for CloseNotification.
      bus.send(message.createReply(QVariant::fromValue(id)));
      return true;
    }
    if (member == QStringLiteral("CloseNotification") && args.size() == 1) {
      say(QStringLiteral("close %1").arg(args[0].toUInt()));
      bus.send(message.createReply());
      auto closed = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("NotificationClosed"));
      // The reply goes out before the NotificationClosed signal, which carries the closed ID and a
      // reason value.
      closed << args[0].toUInt() << 3u;
      bus.send(closed);
      return true;
    }
    if (member == QStringLiteral("GetCapabilities")) {
      bus.send(message.createReply(QStringList{QStringLiteral("actions"), QStringLiteral("body")}));
      return true;
    }
    if (member == QStringLiteral("GetServerInformation")) {
      // Answers with four separate string arguments.
      bus.send(message.createReply(QVariantList{QStringLiteral("test"), QStringLiteral("qz"),
                                                QStringLiteral("1"), QStringLiteral("1.2")}));
      return true;
    }
    return false;
  }

 private:
  uint last_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  auto bus = QDBusConnection::sessionBus();
  Server server;
  // The object is registered before the name is taken, so a client that sees the name already
  // finds the object; on any failure the tool exits with 1.
  if (!bus.isConnected() || !bus.registerVirtualObject(kPath, &server) || !bus.registerService(kService)) {
    std::fprintf(stderr, "notification server: no session bus or the name is taken\n");
    return 1;
  }
  // Only "invoke ID KEY" lines are acted on; any other line is ignored, and the notifier must live
  // while the application runs.
  auto requests = testing_support::takeRequestLines(app, [&](const QStringList& words) {
    if (words.size() != 3 || words[0] != QStringLiteral("invoke")) return;
    auto invoked = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
    invoked << words[1].toUInt() << words[2];
    bus.send(invoked);
    // Writes "invoked" only after the signal has been sent.
    say(QStringLiteral("invoked %1 %2").arg(words[1], words[2]));
  });
  // "ready" is written only after the name is owned, so a test waiting for it can start calling.
  say(QStringLiteral("ready"));
  return app.exec();
}

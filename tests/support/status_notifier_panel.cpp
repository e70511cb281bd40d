// A StatusNotifierItem panel of a test's own: it owns
// org.kde.StatusNotifierWatcher on the session bus it is given, with a host
// registered, as a panel that speaks the protocol does, and plays the
// panel's user on request: a click on the item, its exported menu read and
// an item of it clicked (com.canonical.dbusmenu).
//
// Output lines:
//   ready
//   item SERVICE          an item registered (its bus name)
//   menu LABEL|LABEL...   the labels of the visible items of the item's menu
//   done                  a call went through
//   error WHAT
// Input lines:
//   activate              Activate(0, 0) on the last item (a left click)
//   menu                  reads the layout of the item's menu
//   click LABEL           Event(ID, "clicked") on the item of that label,
//                         once the menu was read
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QStringList>
#include <QVariantMap>

#include "line_driven_tool.h"

namespace {

using testing_support::say;

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

class Watcher final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)

 public:
  QStringList registeredItems() const { return items_; }
  bool hostRegistered() const { return true; }
  int protocolVersion() const { return 0; }
  QString lastItem() const { return items_.isEmpty() ? QString() : items_.back(); }

 public slots:
  // The item names its bus name, or its object path on the caller's.
  void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    QString item = service.startsWith(QLatin1Char('/')) ? message.service() : service;
    items_ << item;
    say(QStringLiteral("item %1").arg(item));
    emit StatusNotifierItemRegistered(item);
  }
  void RegisterStatusNotifierHost(const QString&) {}

 signals:
  void StatusNotifierItemRegistered(const QString& service);
  void StatusNotifierItemUnregistered(const QString& service);
  void StatusNotifierHostRegistered();

 private:
  QStringList items_;
};

// The visible, labelled items of a dbusmenu layout (ia{sv}av), depth first.
void readLayout(const QDBusArgument& node, QMap<QString, int>& ids, QStringList& labels) {
  int id = 0;
  QVariantMap properties;
  node.beginStructure();
  node >> id >> properties;
  node.beginArray();
  QList<QDBusArgument> children;
  while (!node.atEnd()) {
    QDBusVariant child;
    node >> child;
    children << child.variant().value<QDBusArgument>();
  }
  node.endArray();
  node.endStructure();
  bool shown = properties.value(QStringLiteral("visible"), true).toBool();
  auto label = properties.value(QStringLiteral("label")).toString();
  if (id != 0 && shown && !label.isEmpty()) {
    ids[label] = id;
    labels << label;
  }
  for (const auto& child : children) readLayout(child, ids, labels);
}

class Panel {
 public:
  explicit Panel(QDBusConnection bus) : bus_(std::move(bus)) {}
  Watcher watcher;

  void handle(const QStringList& words) {
    if (watcher.lastItem().isEmpty()) return say(QStringLiteral("error no item"));
    if (words.value(0) == QStringLiteral("activate")) return activate();
    if (words.value(0) == QStringLiteral("menu")) return readMenu();
    if (words.value(0) == QStringLiteral("click") && words.size() == 2) return click(words[1]);
    say(QStringLiteral("error unknown input"));
  }

 private:
  bool call(QDBusMessage message, QDBusMessage* answer = nullptr) {
    auto reply = bus_.call(message);
    if (reply.type() == QDBusMessage::ErrorMessage) {
      say(QStringLiteral("error %1 %2").arg(reply.errorName(), reply.errorMessage()));
      return false;
    }
    if (answer != nullptr) *answer = reply;
    return true;
  }

  void activate() {
    auto message = QDBusMessage::createMethodCall(watcher.lastItem(), kItemPath, kItemInterface,
                                                  QStringLiteral("Activate"));
    message << 0 << 0;
    if (call(message)) say(QStringLiteral("done"));
  }

  void readMenu() {
    auto get = QDBusMessage::createMethodCall(watcher.lastItem(), kItemPath,
                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("Get"));
    get << kItemInterface << QStringLiteral("Menu");
    QDBusMessage reply;
    if (!call(get, &reply)) return;
    menuPath_ = reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    auto aboutToShow = QDBusMessage::createMethodCall(watcher.lastItem(), menuPath_, kMenuInterface,
                                                      QStringLiteral("AboutToShow"));
    aboutToShow << 0;
    if (!call(aboutToShow)) return;
    auto layout = QDBusMessage::createMethodCall(watcher.lastItem(), menuPath_, kMenuInterface,
                                                 QStringLiteral("GetLayout"));
    layout << 0 << -1 << QStringList();
    if (!call(layout, &reply)) return;
    QStringList labels;
    ids_.clear();
    readLayout(reply.arguments().value(1).value<QDBusArgument>(), ids_, labels);
    say(QStringLiteral("menu ") + labels.join(QLatin1Char('|')));
  }

  void click(const QString& label) {
    if (!ids_.contains(label)) return say(QStringLiteral("error no item ") + label);
    auto event = QDBusMessage::createMethodCall(watcher.lastItem(), menuPath_, kMenuInterface,
                                                QStringLiteral("Event"));
    event << ids_[label] << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString()))
          << 0u;
    if (call(event)) say(QStringLiteral("done"));
  }

  QDBusConnection bus_;
  QString menuPath_;
  QMap<QString, int> ids_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  auto bus = QDBusConnection::sessionBus();
  Panel panel(bus);
  auto exported = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                  QDBusConnection::ExportAllProperties;
  if (!bus.isConnected() || !bus.registerObject(kWatcherPath, &panel.watcher, exported) ||
      !bus.registerService(kWatcherService)) {
    std::fprintf(stderr, "status notifier panel: no session bus or the name is taken\n");
    return 1;
  }
  auto requests = testing_support::takeRequestLines(app, [&](const QStringList& words) { panel.handle(words); });
  say(QStringLiteral("ready"));
  return app.exec();
}

#include "status_notifier_panel.moc"

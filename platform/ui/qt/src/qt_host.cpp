// The desktop host: start-up of the toolkit, windows, message boxes and the
// module's entry point.
#include "desktop/qt_host.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTranslator>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "accessibility.h"
#include "common/box_report.h"
#include "ui/desktop_module.h"
#include "desktop/window.h"
#include "wayland_socket.h"

namespace platform::ui::qt {

namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// The platform Qt will pick: QT_QPA_PLATFORM, else Wayland where its plugin
// and a compositor are there, else X11.
std::string_view chosenPlatform() {
  auto named = environment("QT_QPA_PLATFORM");
  if (!named.empty()) return named.substr(0, named.find(':'));
  auto plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
  bool wayland = QFileInfo::exists(plugins + QStringLiteral("/platforms/libqwayland-generic.so"));
  if (!environment("WAYLAND_DISPLAY").empty() && wayland) return "wayland";
  return "xcb";
}

// Qt ends the process when it cannot open its display, so the host asks
// first and falls back instead.
bool displayReachable(std::string& why) {
  auto platform = chosenPlatform();
  if (platform.starts_with("wayland")) return waylandReachable(why);
  if (platform != "xcb") return true;
  if (environment("DISPLAY").empty()) {
    why = "no X display (DISPLAY is not set) and no usable Wayland platform";
    return false;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  bool reachable = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  if (!reachable) why = "the X display " + std::string(environment("DISPLAY")) + " cannot be opened";
  return reachable;
}

// Qt's own texts (the buttons of a message box, the menus of an edit) in
// the system's language, from the translations the system ships; English
// where it ships none. Once per process.
void followSystemLanguage() {
  static bool done = false;
  if (done || QCoreApplication::instance() == nullptr) return;
  done = true;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
}

}  // namespace

bool startToolkit(std::string& why) {
  if (QApplication::instance() != nullptr) return true;
  if (!displayReachable(why)) return false;
  // The application lives as long as the process: Qt's own clean-up at exit
  // comes after the host is gone. It carries the program's name, which
  // becomes its windows' class, so that a task bar groups each program's
  // windows with its launcher (StartupWMClass of its desktop entry).
  // Unless QT_QPA_PLATFORM names one, Qt is given the platform that was
  // checked above; on its own it would go by XDG_SESSION_TYPE instead.
  static std::string platform(chosenPlatform());
  static char platformOption[] = "-platform";
  static char* argv[] = {program_invocation_short_name, platformOption, platform.data(), nullptr};
  static int argc = environment("QT_QPA_PLATFORM").empty() ? 3 : 1;
  auto* application = new QApplication(argc, argv);
  QCoreApplication::setApplicationName(QString::fromLocal8Bit(program_invocation_short_name));
  application->setQuitOnLastWindowClosed(false);
  return true;
}

QtHost::QtHost(Snapshot snapshot) : snapshot_(std::move(snapshot)) {
  followSystemLanguage();
  installAccessibility();
}

QtHost::~QtHost() = default;

std::unique_ptr<HostWindow> QtHost::createWindow(const DialogTemplate& dialog,
                                                 WindowEvents& events) {
  // Only the first window of a snapshot run takes the picture.
  auto window = std::make_unique<QtWindow>(dialog, events, open_.empty() ? snapshot_ : Snapshot{});
  if (!open_.empty()) window->makeModalTo(*open_.back());
  open_.push_back(window.get());
  // The window tells the host when it goes, so a box never names a
  // destroyed parent.
  QObject::connect(window->widget(), &QObject::destroyed, [this, w = window.get()] {
    std::erase(open_, w);
  });
  return window;
}

ScreenMetrics QtHost::screen() const {
  auto* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  auto whole = screen->geometry();
  auto work = screen->availableGeometry();
  return {{whole.width(), whole.height()},
          whole.height(),
          {work.x(), work.y(), work.width(), work.height()}};
}

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

int QtHost::runBox(QMessageBox& box) {
  auto* top = openWindow();
  if (top != nullptr && top->isVisible()) box.setParent(top->widget(), box.windowFlags());
  int answer = QMessageBox::NoButton;
  // A box over a busy window waits for the user: the normal cursor.
  bool overWait = QApplication::overrideCursor() != nullptr;
  if (overWait) QApplication::setOverrideCursor(Qt::ArrowCursor);
  if (top != nullptr) {
    top->holdEvents([&] { answer = box.exec(); });
  } else {
    answer = box.exec();
  }
  if (overWait) QApplication::restoreOverrideCursor();
  return answer;
}

void QtHost::show(const MessageBoxRequest& request) {
  if (snapshot_.wanted()) return reportBox(request);
  QMessageBox box(boxIcon(request.icon), QString::fromStdString(request.caption),
                  QString::fromStdString(request.text), QMessageBox::Ok);
  box.setObjectName(QStringLiteral("message-box"));
  runBox(box);
}

bool QtHost::ask(const MessageBoxRequest& request) {
  if (snapshot_.wanted()) {
    reportQuestion(request);
    return false;
  }
  QMessageBox box(boxIcon(request.icon), QString::fromStdString(request.caption),
                  QString::fromStdString(request.text), QMessageBox::Yes | QMessageBox::No);
  box.setObjectName(QStringLiteral("question-box"));
  box.setEscapeButton(QMessageBox::No);
  return runBox(box) == QMessageBox::Yes;
}

}  // namespace platform::ui::qt

// The module's entry point (ui/desktop_module.h).
extern "C" __attribute__((visibility("default"))) platform::ui::Host*
qz3317vt_make_desktop_host(std::string& why) {
  if (!platform::ui::qt::startToolkit(why)) return nullptr;
  return new platform::ui::qt::QtHost(platform::ui::qt::snapshotFromEnvironment());
}

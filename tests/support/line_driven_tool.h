// The line protocol of the tests' D-Bus stand-ins (notification server,
// status notifier panel): each writes one line per event on standard
// output and takes requests as lines of space-separated words on standard
// input; the end of its input ends it.
#pragma once

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

namespace testing_support {

inline void say(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// Hands each input line, split into words, to `handle` while `app` runs;
// quits `app` at the input's end. Keep the result as long as `app` runs.
inline std::unique_ptr<QSocketNotifier> takeRequestLines(QCoreApplication& app,
                                                          std::function<void(const QStringList&)> handle) {
  auto input = std::make_unique<QSocketNotifier>(0, QSocketNotifier::Read);
  QObject::connect(input.get(), &QSocketNotifier::activated, &app,
                   [&app, handle = std::move(handle), pending = std::string()]() mutable {
                     char chunk[256];
                     auto got = ::read(0, chunk, sizeof chunk);
                     if (got <= 0) return app.quit();
                     pending.append(chunk, static_cast<std::size_t>(got));
                     for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                       auto words = QString::fromUtf8(pending.substr(0, end)).split(QLatin1Char(' '));
                       pending.erase(0, end + 1);
                       handle(words);
                     }
                   });
  return input;
}

}  // namespace testing_support

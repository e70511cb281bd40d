// The figures "the printer raises a jam -> msgCode" and "-> the status
// window shows it" (not a test: it prints what it measured), on the whole
// road, side by side for the bridge hearing cupsd's D-Bus events and for
// the bridge's poll, in one program run. The road: the simulated printer,
// the Release qz3317vt backend in a private cupsd on loopback, the bridge
// (with events: cupsd's D-Bus notifier on a private system bus; with the
// poll: no bus at all) and a resident status window on the headless host
// with its real 1 s tick. One job stays under way throughout: between jams
// the printer reports "Printing" (10023) and holds the job's data back, so
// the backend asks its status once a second as it does while a printer
// takes nothing. Each jam is the scenario rewritten with status 44114,
// each clear the scenario rewritten back; the time runs from the rewrite
// to the window's title line with the jam (for the clear: back to
// "Printing"), and to "msgCode" written on the way, which splits the
// figure in two.
//
// The backend's wait and the window's tick are both one second long, so
// within one run the window shows each change a fixed time after
// "msgCode". The window starts at a random moment of each run, and the
// runs, each with all of it started afresh, give that time its spread.
// The two ways take turns run by run, so both meet the same load.
// Usage: jam_window_benchmark [RUNS [JAMS]]   (default 6 runs of 4 jams
// for each way)
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "private_bus.h"
#include "private_cupsd.h"
#include "profile/profile.h"
#include "tests/support/printer_process.h"
#include "tests/support/process.h"
#include "tests/support/temp_root.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::BackgroundProcess;
using testing_support::runProgram;

constexpr const char* kUri = "qz3317vt://QZ3317VT/sim%3A1%3A7";
// The printer holds the job's data back while it reports "Printing".
constexpr const char* kHolding =
    "job.raise = 10023\njob.raise-name = Printing\njob.raise-after-bytes = 1\njob.keep-data = 0\n";
constexpr const char* kJammed = "status = 44114\nstatus-name = Jam\njob.keep-data = 0\n";
// The window's title line, and the title of 44114 (V_JAM_TRAY1) in the
// shipped resource texts.
constexpr const char* kTitleLine = "text 1402 ";
constexpr const char* kJamTitle = "纸盒1卡纸";

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// What was seen, each with the moment it was seen, and the first of it
// after a given moment.
class Timeline {
 public:
  void add(std::string what) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.emplace_back(Clock::now(), std::move(what));
  }
  template <typename Match>
  std::optional<std::pair<Clock::time_point, std::string>> firstAfter(Clock::time_point since, Match match) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : seen_)
      if (entry.first >= since && match(entry.second)) return entry;
    return std::nullopt;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<Clock::time_point, std::string>> seen_;
};

// A thread of its own that keeps `look` going until the end.
class Looker {
 public:
  explicit Looker(std::function<void(const std::atomic<bool>& stop)> look)
      : thread_([this, look = std::move(look)] { look(stop_); }) {}
  ~Looker() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// How the bridge hears of the queue's changes.
struct Way {
  const char* name;
  bool events;  // cupsd's D-Bus events on a private bus; else no bus, and the bridge polls
};
constexpr std::array<Way, 2> kWays{{{"D-Bus events", true}, {"poll", false}}};

struct Figure {
  std::vector<double> window;   // rewrite to the window's line
  std::vector<double> msgCode;  // rewrite to "msgCode" written
};

struct Figures {
  Figure jam;
  Figure clear;
};

// "median (min / max) n" in ms.
std::string summary(std::vector<double> values) {
  if (values.empty()) return "no values";
  std::sort(values.begin(), values.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.0f (%.0f / %.0f) %zu", values[values.size() / 2], values.front(),
                values.back(), values.size());
  return text;
}

// One line per figure, one column per way.
void printTable(const std::array<Figures, kWays.size()>& figures) {
  auto row = [&](const char* what, auto values) {
    std::printf("%-44s", what);
    for (const auto& way : figures) std::printf("  %-24s", summary(values(way)).c_str());
    std::printf("\n");
  };
  std::printf("%-44s", "ms: median (min / max) number");
  for (const auto& way : kWays) std::printf("  %-24s", way.name);
  std::printf("\n");
  row("jam raised -> msgCode 44114", [](const Figures& f) { return f.jam.msgCode; });
  row("jam raised -> the window's title line", [](const Figures& f) { return f.jam.window; });
  row("jam cleared -> msgCode 10023 (printing)", [](const Figures& f) { return f.clear.msgCode; });
  row("jam cleared -> the window's line \"printing\"", [](const Figures& f) { return f.clear.window; });
}

class Road {
 public:
  explicit Road(Way way) : way_(way) {}

  bool start() {
    if (!printer_.start(kHolding) || (way_.events && !bus_.start())) return false;
    std::filesystem::copy_file(QZ_SHIPPED_RESOURCES, printer_.tempRoot().resourceFile());
    if (way_.events) {
      cupsd_.addNotifier("dbus");
      cupsd_.setEnv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address());
    }
    cupsd_.addBackend("qz3317vt", QZ_BACKEND);
    cupsd_.setEnv("QZ3317VT_ROOT", printer_.root().string());
    cupsd_.setEnv("QZ3317VT_USB", "sim");
    if (!cupsd_.start()) return false;
    auto added = runProgram({QZ_LPADMIN, "-h", cupsd_.server(), "-p", "QZ3317VT", "-E", "-v", kUri, "-m", "raw"});
    if (added.exitCode != 0) return report("lpadmin: " + added.err);
    bridge_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{QZ_BRIDGE, "--server", cupsd_.server()},
                                                  environment(), printer_.root() / "bridge.err");
    msgCodeLooker_ = std::make_unique<Looker>([this](const std::atomic<bool>& stop) {
      std::string last;
      while (!stop) {
        auto code = platform::profile::getString(printer_.tempRoot().exchangeFile(), "DRVMSG", "msgCode", "", 16);
        if (code != last) msgCodes_.add(last = code);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    if (!waitFor(msgCodes_, Clock::time_point{}, "10001")) return report("the bridge does not watch the queue");
    if (!keptItsWay()) return false;
    // A resident window, started at a moment of its own: its tick has no
    // fixed phase to the backend's second. (The window the bridge starts
    // finds it and ends.)
    std::this_thread::sleep_for(std::chrono::milliseconds(random_() % 1000));
    window_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{QZ_MONITOR, "STM"}, environment());
    windowLooker_ = std::make_unique<Looker>([this](const std::atomic<bool>& stop) {
      while (!stop)
        if (auto line = window_->readLine(std::chrono::milliseconds(100))) windowLines_.add(*line);
    });
    // A long job: each hold lets one block through.
    auto job = printer_.root() / "job.prn";
    testing_support::writeFile(job, std::string(32 * 1024 * 1024, 'x'));
    auto begun = Clock::now();
    auto printed = runProgram({QZ_LP, "-h", cupsd_.server(), "-d", "QZ3317VT", "-o", "raw", job.string()});
    if (printed.exitCode != 0) return report("lp: " + printed.err);
    if (!waitFor(msgCodes_, begun, "10023") || !waitFor(windowLines_, begun, std::string(kTitleLine) + "\"正在打印"))
      return report("the job is not under way, or the window does not show it");
    return true;
  }

  // One jam and its clear, each after a random pause, so that neither the
  // backend's second nor the window's tick is met at the same phase.
  void jamAndClear(Figures& figures) {
    measure(kJammed, std::string(kTitleLine) + "\"" + kJamTitle, "44114", figures.jam);
    measure(kHolding, std::string(kTitleLine) + "\"正在打印", "10023", figures.clear);
  }

  // Whether the bridge heard the way it was meant to: it says when it
  // polls (no bus, or a push refused or lost).
  bool keptItsWay() const {
    bool polled = testing_support::readFile(printer_.root() / "bridge.err").find("polled") != std::string::npos;
    if (polled == !way_.events) return true;
    return report(std::string("the bridge did not hear by ") + way_.name);
  }

  void stop() {
    runProgram({QZ_CANCEL, "-h", cupsd_.server(), "-a", "QZ3317VT"});
    windowLooker_.reset();
    msgCodeLooker_.reset();
    if (window_) window_->writeInput("key esc\n");
    window_.reset();
    bridge_.reset();
  }

 private:
  std::map<std::string, std::string> environment() const {
    return {{"QZ3317VT_ROOT", printer_.root().string()},
            {"QZ3317VT_UI", "headless"},
            {"QZ3317VT_USB", "sim"},
            {"DBUS_SYSTEM_BUS_ADDRESS", busAddress()}};
  }
  // With the poll, a bus address where no bus is.
  std::string busAddress() const {
    return way_.events ? bus_.address() : "unix:path=" + (printer_.root() / "no-bus").string();
  }
  void measure(const char* scenario, const std::string& windowLine, const char* code, Figure& figure) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 + random_() % 1000));
    auto changed = Clock::now();
    printer_.rewriteScenario(scenario);
    if (!waitFor(windowLines_, changed, windowLine)) {
      report("the window did not show " + windowLine);
      return;
    }
    auto startsWith = [](const std::string& start) {
      return [start](const std::string& seen) { return seen.starts_with(start); };
    };
    figure.window.push_back(millisecondsBetween(changed, windowLines_.firstAfter(changed, startsWith(windowLine))->first));
    if (auto written = msgCodes_.firstAfter(changed, startsWith(code)))
      figure.msgCode.push_back(millisecondsBetween(changed, written->first));
  }
  // Whether `timeline` shows a line that begins with `start` after `since`, within 30 s.
  static bool waitFor(Timeline& timeline, Clock::time_point since, const std::string& start) {
    auto limit = Clock::now() + std::chrono::seconds(30);
    auto match = [&](const std::string& seen) { return seen.starts_with(start); };
    while (!timeline.firstAfter(since, match) && Clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return timeline.firstAfter(since, match).has_value();
  }
  bool report(const std::string& problem) const {
    std::fprintf(stderr, "%s\n%s", problem.c_str(),
                 testing_support::readFile(printer_.root() / "bridge.err").c_str());
    return false;
  }

  Way way_;
  testing_support::PrinterProcess printer_;
  bridge_test::PrivateBus bus_;
  bridge_test::PrivateCupsd cupsd_;
  std::unique_ptr<BackgroundProcess> bridge_;
  std::unique_ptr<BackgroundProcess> window_;
  Timeline windowLines_;
  Timeline msgCodes_;
  std::unique_ptr<Looker> windowLooker_;
  std::unique_ptr<Looker> msgCodeLooker_;
  std::minstd_rand random_{std::random_device{}()};
};

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 6;
  int jams = argc > 2 ? std::atoi(argv[2]) : 4;
  std::array<Figures, kWays.size()> figures;
  bool complete = true;
  for (int run = 0; run < runs; ++run)
    for (std::size_t way = 0; way < kWays.size(); ++way) {
      Road road(kWays[way]);
      bool started = road.start();
      if (started)
        for (int i = 0; i < jams; ++i) road.jamAndClear(figures[way]);
      complete = started && road.keptItsWay() && complete;
      road.stop();
    }
  printTable(figures);
  for (const auto& way : figures)
    complete = complete && way.jam.window.size() == static_cast<std::size_t>(runs * jams);
  return complete ? 0 : 1;
}

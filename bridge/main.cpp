// qz3317vt-bridge: plays the printer's driver for the CUPS queues of the
// QZ3317VT, for the user of the desktop session that starts it. See
// bridge/queue_watch.h for what it writes and starts, and the README's
// "Printing on Linux" section for the setup.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/instance_lock.h"
#include "base/diagnostics.h"
#include "base/program_info.h"
#include "base/standard_streams.h"
#include "base/system_names.h"
#include "bridge/bridge_log.h"
#include "bridge/first_run.h"
#include "bridge/printer_asker.h"
#include "bridge/recorded_jobs.h"
#include "bridge/sync_starter.h"
#include "bridge/watched_queues.h"
#include "print/print_events.h"
#include "print/print_server.h"

namespace {

constexpr const char* kUsage =
    "usage: qz3317vt-bridge [--queue NAME]... [--server HOST:PORT]\n"
    "Plays the QZ3317VT printer's driver for CUPS: shows the printer's status in\n"
    "the status window (QZ3317VT_PSM) and records every print job of this user in\n"
    "the usage log (QZ3317VT_EXEPrintLog). One bridge runs per user. Once a\n"
    "central store is remembered (qz3317vt-logdb sync --server ... --remember),\n"
    "it syncs the usage log there after each record and every ten minutes.\n"
    "\n"
    "  --queue NAME         watch this queue (repeatable); without it, every queue\n"
    "                       whose make-and-model or device URI names QZ3317VT\n"
    "  --server HOST:PORT   the CUPS server (default: the user's, as lpstat uses)\n"
    "  --active-poll MS     pause between looks while a job is under way (200)\n"
    "  --idle-poll MS       pause between looks otherwise (2000)\n"
    "Where CUPS runs here and a system bus runs, its D-Bus notifier announces\n"
    "each change and the looks ask CUPS nothing; else they poll.\n"
    "--help and --version are taken only as the whole command line.\n";

// How long the end waits for a recorder run under way (a run takes well
// under a second); a run still going is recorded again at the next start.
constexpr std::chrono::milliseconds kRecorderRunAtEnd{1000};

volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int) { stopRequested = 1; }

struct Options {
  std::vector<std::string> queues;
  std::string server;
  int activePollMs = 200;
  int idlePollMs = 2000;
};

// Returns 0 to run, else the exit code of a misuse.
int parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string text;
    if (word == "--queue" && value(text)) {
      options.queues.push_back(text);
    } else if (word == "--server" && value(text)) {
      options.server = text;
    } else if (word == "--active-poll" && value(text) && std::atoi(text.c_str()) > 0) {
      options.activePollMs = std::atoi(text.c_str());
    } else if (word == "--idle-poll" && value(text) && std::atoi(text.c_str()) > 0) {
      options.idlePollMs = std::atoi(text.c_str());
    } else {
      platform::base::reportProblem("cannot use \"" + word + "\" here");
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  return 0;
}

// The system bus's print events, when the server is on this machine and a
// bus runs; else nothing, and the queues are polled.
std::unique_ptr<platform::print::PrintEvents> listenForEvents(const platform::print::PrintServer& server,
                                                              bridge::BridgeLog& log) {
  if (!server.onThisMachine()) {
    log.note("the print server is on another machine: the queues are polled");
    return nullptr;
  }
  std::string error;
  auto events = platform::print::listenToSystemBus(error);
  if (!events) log.note(error + ": the queues are polled");
  return events;
}

}  // namespace

int main(int argc, char** argv) {
  platform::base::protectStandardStreams();
  if (platform::base::answerInfoRequest(argc, argv, "qz3317vt-bridge", kUsage)) return 0;
  Options options;
  if (int code = parse(argc, argv, options); code != 0) return code;

  auto lock = platform::base::InstanceLock::tryAcquire("qz3317vt-bridge");
  if (!lock) {
    platform::base::reportProblem("another bridge runs for this user; this one ends");
    return 1;
  }
  std::signal(SIGTERM, requestStop);
  std::signal(SIGINT, requestStop);
  std::signal(SIGHUP, requestStop);

  auto& clock = platform::base::systemClock();
  bridge::BridgeLog log;
  bridge::prepareRoot(log);
  bridge::WatchSettings settings;
  settings.user = platform::print::requestingUser();
  settings.activePoll = std::chrono::milliseconds(options.activePollMs);
  settings.idlePoll = std::chrono::milliseconds(options.idlePollMs);
  settings.asker = &bridge::usbPrinterAsker();
  bridge::RecordedJobs recorded(bridge::RecordedJobs::defaultFile(), std::time(nullptr));
  if (!recorded.damage().empty())
    log.note("the list of recorded jobs " + recorded.file().string() + " is damaged (" + recorded.damage() +
             "); it starts afresh: jobs that ended before now are not recorded");
  auto server = platform::print::connectPrintServer(options.server);
  auto events = listenForEvents(*server, log);
  settings.events = events.get();

  // Queues are looked for once per idle interval: a queue added later is
  // watched within one.
  bridge::WatchedQueues watches(options.queues, *server, recorded, settings, platform::base::hostName(), log);
  platform::base::SteadyTime discoverAt = clock.now();
  bridge::SyncStarter sync(clock.now());
  while (!stopRequested) {
    auto now = clock.now();
    sync.tick(now);
    if (now >= discoverAt) {
      watches.discover();
      discoverAt = now + settings.idlePoll;
    }
    auto next = watches.tick(now, discoverAt);
    // Short waits, so that a stop request ends the bridge at once; an
    // event on the bus ends the wait.
    while (!stopRequested && clock.now() < next) {
      auto slice = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(next - clock.now()) +
                                std::chrono::milliseconds(1),
                            std::chrono::milliseconds(50));
      if (!events || !events->listening()) {
        clock.sleepFor(slice);
        continue;
      }
      auto heard = events->wait(slice);
      if (heard.empty()) continue;
      watches.heard(heard, clock.now());
      break;
    }
  }
  watches.stop(kRecorderRunAtEnd);
  return 0;
}

// Plays the printer's driver for one CUPS queue: reports the queue's
// status and this user's job to its kind's exchange (kind_exchange.h),
// starts the status window, hands ended jobs to the recorder, and carries
// the window's answers back to the queue.
//
// Each tick pulls the queue's subscription; on an event (or when the
// subscription or the server was lost, or an answer was acted on) the
// queue and its jobs are read again. Where the server is on this machine
// and the bridge listens to the system bus (WatchSettings::events), the
// subscription is pushed instead: the server's D-Bus notifier announces
// each event (heard()), and a tick without one asks the server nothing
// but the lease's renewal, after which the queue is read once more in
// case a signal was lost. A server that pushes nothing (no notifier) and
// a bus that went away bring back the pulled subscription. Keys written, in this order:
//   at a job's start   "JobInfo" (job_settings.h), DRVSPA "Printing" = 1,
//                      DRVMSG "msgSending" = 1, then "msgCode"
//   on every change    DRVMSG "msgCode" (reason_map.h, the strongest of the
//                      kind's queues), only when it differs from what the
//                      bridge wrote last, so the window's "1001" stays
//                      until the status changes
//   at the job's end   "msgCode", then "Printing" = 0, "msgSending" = 0
//                      (when no other queue of the kind has one under way)
// "Printing" and "msgSending" are 1 while a job of this user has started
// and not ended: the window then shows its continue and cancel buttons,
// and its cancel leaves the job to the bridge ("msgResult" = "4").
// Other users' jobs move the status but never "Printing": their owners
// answer for them.
//
// Answers: while a job of this user shows an error or a warning and the
// exchange file shows this queue's status, "msgCode" read back as 1001 is
// the window's answer for that job. "msgResult" "4", "8" or "68" cancels
// that job; any other value continues it: a held job is released, a
// stopped queue resumed. An answer that comes after its job ended does
// nothing, and the status is written over it, so that it is not taken
// for the next job's question; one that CUPS refuses to this user (an
// ordinary user may not resume a queue) is one log line.
//
// Records: each job of this user that ended (completed, canceled, aborted)
// after RecordedJobs::since() and is not yet recorded is handed to the
// kind's exchange, which records it. A deleted queue takes its status out
// of the exchange, and the jobs of this user it still held, which CUPS
// cancels and forgets with it, are recorded as canceled.
//
// Between jobs: while no job of a USB queue is under way, the printer of
// its qz3317vt:// URI is asked for its status every `printerPoll`
// (printer_asker.h); an error or warning it reports shows as the queue's
// status and pops the window up, as one the backend reports during a job
// does. A job under way takes over: the backend holds the interface then.
// The question runs off the tick (status_question.h) and its answer is
// taken at a later one, so a printer that is silent or takes no data
// delays nothing else; an answer that comes when a job is under way is
// dropped.
//
// The local kind writes "zPort" = "USB001" and starts "QZ3317VT_PSM STM"
// when a job starts or an error or warning appears, unless the window it
// started last still runs (the monitor's own lock keeps it at one anyway).
// The network kind writes the same keys into its own exchange file and
// starts no window: the window knows only the USB port.
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bridge/bridge_log.h"
#include "bridge/kind_exchange.h"
#include "bridge/printer_asker.h"
#include "bridge/program_start.h"
#include "bridge/recorded_jobs.h"
#include "bridge/status_question.h"
#include "print/print_events.h"
#include "print/print_server.h"

namespace bridge {

struct WatchSettings {
  std::string user;  // whose jobs are this user's
  std::chrono::milliseconds activePoll{200};
  std::chrono::milliseconds idlePoll{2000};
  int leaseSeconds = 600;
  // The system bus's print events; none: every subscription is pulled.
  const platform::print::PrintEvents* events = nullptr;
  // Asks USB printers between jobs; none: they are not asked.
  PrinterAsker* asker = nullptr;
  std::chrono::milliseconds printerPoll{5000};
};

class QueueWatch {
 public:
  QueueWatch(std::string queue, KindExchange& exchange, platform::print::PrintServer& server,
             RecordedJobs& recorded, const WatchSettings& settings, BridgeLog& log,
             ProgramStarter& starter = systemProgramStarter());

  // One round; returns when the next one is due.
  platform::base::SteadyTime tick(platform::base::SteadyTime now);
  // Cancels the subscription (at the bridge's end).
  void stop();
  // An event of this queue came over the bus: the next tick reads it.
  void heard() { heard_ = true; }

  // A job of this user is under way, an answer awaited or a record pending.
  bool busy() const;
  // Whether a job of this user is under way on the queue.
  bool printing() const { return ownJob_.has_value(); }

 private:
  struct Question {
    int jobId;
    int code;
  };

  // Whether the queue's subscription is held after keepSubscription().
  enum class Subscription {
    Held,         // made or renewed, or its lease still runs
    Unreachable,  // the server does not answer
    Refused,      // the server would not make one (the queue was deleted, ...)
  };

  Subscription keepSubscription(platform::base::SteadyTime now);
  platform::print::Delivery wantedDelivery() const;
  platform::print::Outcome subscribe(platform::print::Delivery delivery, int& id);
  void refresh();
  bool jobUnderWay() const;
  void askPrinter(platform::base::SteadyTime now);
  // Shows the printer's code asked between jobs (nothing: none to show).
  void showPrinterCode(std::optional<int> asked);
  // The queue's status code: CUPS's, or between jobs the printer's own
  // error or warning where CUPS shows none.
  int shownCode() const;
  bool isOwn(const platform::print::JobAttributes& job);
  void startJob(const platform::print::JobAttributes& job);
  void recordEndedJobs();
  void queueDeleted();
  void checkAnswer();
  // The question's job ended: an answer to it in the file is dropped.
  void dropAnswer(const Question& question);
  void actOnAnswer(const Question& question, const std::string& result);
  void reportOperation(platform::print::Outcome outcome, const std::string& what, const Question& question,
                       const std::string& result);
  void startMonitor();
  bool reachable(platform::print::Outcome outcome);

  std::string queue_;
  KindExchange& exchange_;
  platform::print::PrintServer& server_;
  RecordedJobs& recorded_;
  const WatchSettings& settings_;
  BridgeLog& log_;
  ProgramStarter& starter_;

  int subscription_ = 0;
  platform::print::Delivery delivery_ = platform::print::Delivery::Pull;
  bool pushRefused_ = false;  // the server has no D-Bus notifier
  bool heard_ = false;
  int sequence_ = 0;
  platform::base::SteadyTime renewAt_{};
  bool stale_ = true;  // read the queue again at the next tick

  platform::print::QueueAttributes attributes_;
  std::vector<platform::print::JobAttributes> jobs_;  // not completed
  std::optional<platform::print::JobAttributes> ownJob_;
  std::set<int> startedJobs_;  // this user's jobs seen under way
  std::set<int> hiddenJobs_;   // jobs whose owner the server hides
  std::optional<Question> question_;
  int lastCode_ = 0;
  int monitorPid_ = -1;
  platform::base::SteadyTime askPrinterAt_{};
  std::optional<StatusQuestion> printerQuestion_;  // with an asker only
  std::optional<int> printerCode_;  // an error or warning asked between jobs
};

}  // namespace bridge

// The queues the bridge watches and the exchange of each kind that has one:
// the queues named on the command line, else every queue of the server
// that names the QZ3317VT (queue_kind.h). Queues are looked for again at
// each discover(), so a queue added later is watched from the next look;
// a named queue that does not exist yet, a server that does not answer and
// a server without a queue of the printer are one log line each until
// they change.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bridge/bridge_log.h"
#include "bridge/kind_exchange.h"
#include "bridge/program_start.h"
#include "bridge/queue_kind.h"
#include "bridge/queue_watch.h"
#include "bridge/recorded_jobs.h"
#include "print/print_server.h"

namespace bridge {

class WatchedQueues {
 public:
  // `names` empty: the queues found on the server.
  WatchedQueues(std::vector<std::string> names, platform::print::PrintServer& server, RecordedJobs& recorded,
                const WatchSettings& settings, std::string computerName, BridgeLog& log,
                ProgramStarter& starter = systemProgramStarter());

  // Adds the queues not yet watched.
  void discover();
  // Runs the due watches; the time the next one is due, `latest` at the most.
  platform::base::SteadyTime tick(platform::base::SteadyTime now, platform::base::SteadyTime latest);
  // Events heard on the bus: each watched queue named is due at `now`.
  void heard(const std::vector<platform::print::PrintEvent>& events, platform::base::SteadyTime now);
  // Ends the subscriptions and resets the keys the bridge owns, after
  // waiting up to `recorderRun` for a recorder run under way.
  void stop(std::chrono::milliseconds recorderRun);

  // The names of the watched queues, in order.
  std::vector<std::string> names() const;

 private:
  bool wanted(const platform::print::QueueAttributes& queue) const;
  void add(const std::string& name, QueueKind kind);

  struct Entry {
    std::unique_ptr<QueueWatch> watch;
    platform::base::SteadyTime due;
  };
  std::vector<std::string> names_;
  platform::print::PrintServer& server_;
  RecordedJobs& recorded_;
  const WatchSettings& settings_;
  std::string computerName_;
  BridgeLog& log_;
  ProgramStarter& starter_;
  std::map<QueueKind, std::unique_ptr<KindExchange>> exchanges_;
  std::map<std::string, Entry> watches_;
};

}  // namespace bridge

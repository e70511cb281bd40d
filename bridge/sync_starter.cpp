// Starting the background syncs of the central store.
#include "bridge/sync_starter.h"

#include <string>
#include <system_error>

#include "base/diagnostics.h"
#include "bridge/program_start.h"
#include "logrecorder/logdb/sync_state.h"
#include "logrecorder/record_paths.h"

namespace bridge {

namespace {

// A negative pid is reported here and passed on, so tick then holds no running sync.
int startSync() {
  std::string error;
  int pid = systemProgramStarter().start("qz3317vt-logdb", {"sync", "--quiet"}, error);
  if (pid < 0) platform::base::reportProblem("cannot start qz3317vt-logdb sync: " + error);
  return pid;
}

bool syncEnded(int pid) { return systemProgramStarter().hasExited(pid); }

}  // namespace

SyncStarter::SyncStarter(platform::base::SteadyTime now, std::chrono::milliseconds period)
    : SyncStarter(now, period, startSync, syncEnded) {}

SyncStarter::SyncStarter(platform::base::SteadyTime now, std::chrono::milliseconds period,
                         Start start, Ended ended)
    : period_(period), start_(std::move(start)), ended_(std::move(ended)), next_(now) {
  // Records the current stamp, so a database unchanged since startup is no change; next_ set to
  // now makes the first tick start a sync.
  databaseChanged();
}

bool SyncStarter::databaseChanged() {
  std::error_code missing;
  auto stamp = std::filesystem::last_write_time(logrecorder::logDatabasePath(), missing);
  // A missing database is no change and keeps the old stamp.
  if (missing || stamp == seen_) return false;
  seen_ = stamp;
  return true;
}

void SyncStarter::tick(platform::base::SteadyTime now) {
  bool changed = databaseChanged();
  if (pid_ > 0 && !ended_(pid_)) {
    again_ = again_ || changed;
    return;
  }
  pid_ = -1;
  // Due on a change, on a change seen during the last sync, or once the period ran out.
  if (!changed && !again_ && now < next_) return;
  again_ = false;
  // Set even when no server is remembered, so the next try then waits a full period or a change.
  next_ = now + period_;
  if (logdb::rememberedServer()) pid_ = start_();
}

}  // namespace bridge

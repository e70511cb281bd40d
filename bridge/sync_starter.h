// Keeps the central store up to date from the bridge. Once a server is
// remembered (`qz3317vt-logdb sync --server SETTINGS --remember`), it
// starts `qz3317vt-logdb sync --quiet` in the background when the bridge
// starts, after each change of the usage log database (a recorded job, a
// drained spool) and every `period` (ten minutes). One sync runs at a
// time; a change during a sync starts another once it has ended. It never
// waits for a sync: a server that is slow or down holds up no record, and
// the rows wait in the local database for the next sync. A sync that fails
// says so in one line on standard error; `qz3317vt-logdb status` shows the
// last outcome.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "base/clock.h"

namespace bridge {

class SyncStarter {
 public:
  static constexpr std::chrono::minutes kPeriod{10};

  // Starts a sync; its pid, or -1 when it could not start.
  using Start = std::function<int()>;
  // Whether the sync `pid` has ended (and is reaped).
  using Ended = std::function<bool(int pid)>;

  SyncStarter(platform::base::SteadyTime now, std::chrono::milliseconds period = kPeriod);
  // For tests: what starts a sync and sees it end.
  SyncStarter(platform::base::SteadyTime now, std::chrono::milliseconds period, Start start,
              Ended ended);

  // Called on every round of the bridge's loop: starts a sync when one is
  // due and a server is remembered.
  void tick(platform::base::SteadyTime now);

 private:
  bool databaseChanged();

  std::chrono::milliseconds period_;
  Start start_;
  Ended ended_;
  platform::base::SteadyTime next_;
  std::filesystem::file_time_type seen_{};
  int pid_ = -1;
  bool again_ = false;
};

}  // namespace bridge

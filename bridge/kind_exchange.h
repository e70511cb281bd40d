// What the queues of one kind share: one exchange file, whose keys show all
// of them at once, and one "PRINT" section with its recorder.
//
// Keys: every value is written without its control characters
// (exchange_text.h) and in the ANSI code page; a key is written only when
// its value differs from what was written last, unless asked to.
//
// Status: each queue reports its own code; "msgCode" shows the one
// shown_status.h picks, rewritten whenever a queue's code changes. Without
// any queue (the last one was deleted) it is ready, 10001. "Printing" and
// "msgSending" are 1 while a job of this user is under way on any of the
// kind's queues, else 0; the first report of a queue writes them, so a
// value left over from an earlier run is reset at the start.
//
// Records: the queues hand in this user's ended jobs; they are written and
// recorded one at a time across the kind's queues, in the order handed in:
// a record's "PRINT" section is written only after the recorder run before
// it has ended, and so has read its record. A job counts as recorded
// (recorded_jobs.h) once its own run has ended: a bridge that ends before
// that (killed, or the run outlasts the wait at its end) records the job
// again at its next start rather than losing it. The
// usage log database is made first when it is missing, as the driver's
// installation would.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge_log.h"
#include "bridge/program_start.h"
#include "bridge/queue_kind.h"
#include "bridge/recorded_jobs.h"
#include "bridge/shown_status.h"
#include "print/print_server.h"

namespace bridge {

class KindExchange {
 public:
  KindExchange(QueueKind kind, RecordedJobs& recorded, const std::string& computerName, BridgeLog& log,
               ProgramStarter& starter = systemProgramStarter());

  QueueKind kind() const { return kind_; }

  // Writes `utf8Value` unless it is what was written last (or `always`).
  void write(std::string_view section, std::string_view key, const std::string& utf8Value,
             bool always = false);
  // The next write of the key goes to the file even when unchanged: another
  // program wrote it meanwhile.
  void forget(std::string_view section, std::string_view key);

  void setStatus(const std::string& queue, int code);
  void setJobUnderWay(const std::string& queue, bool underWay);
  // Takes the queue's status and job out: the queue was deleted.
  void dropQueue(const std::string& queue);
  // Whether "msgCode" shows this queue's status.
  bool shows(const std::string& queue) const;
  // At the bridge's end: waits up to `runLimit` for a recorder run under
  // way, so that its job counts as recorded; then "Printing" and
  // "msgSending" = 0 whatever was written before: with no bridge left the
  // window cancels at the printer itself. A later start writes 1 again for a
  // job still under way.
  void end(std::chrono::milliseconds runLimit);

  // Hands in `job` of `queue`, under `key`; a key already handed in counts once.
  void addRecord(const std::string& key, const platform::print::JobAttributes& job);
  bool hasRecord(const std::string& key) const;
  // Marks the ended run's job recorded and starts the next run.
  void pumpRecords();
  // A record waits or its run goes on.
  bool recording() const { return !pending_.empty() || recorderPid_ > 0; }

 private:
  struct Record {
    std::string key;
    platform::print::JobAttributes job;
  };

  void writeStatus();
  void writeJobUnderWay(bool always);
  bool anyJobUnderWay() const;
  void makeDatabaseIfMissing();
  void finishRun();

  QueueKind kind_;
  RecordedJobs& recorded_;
  std::string computerName_;
  BridgeLog& log_;
  ProgramStarter& starter_;
  std::map<std::string, std::string> written_;  // "SECTION/key" -> value
  std::vector<QueueStatus> statuses_;
  std::map<std::string, bool> underWay_;
  std::deque<Record> pending_;
  int recorderPid_ = -1;
  std::string runningKey_;  // the job of the run under way
};

}  // namespace bridge

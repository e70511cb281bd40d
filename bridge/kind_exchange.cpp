// One kind's exchange file and recorder, shared by its queues.
#include "bridge/kind_exchange.h"

#include <algorithm>
#include <thread>

#include "bridge/exchange_text.h"
#include "bridge/print_record.h"
#include "bridge/program_start.h"
#include "bridge/reason_map.h"
#include "database/database.h"
#include "logrecorder/logdb/log_admin.h"
#include "monitor/exchange/exchange_keys.h"
#include "profile/profile.h"
#include "logrecorder/record_paths.h"
#include "text/codepage.h"

namespace bridge {

namespace {

namespace ex = monitor::exchange;

// How the last written values are filed: "section/key".
std::string keyName(std::string_view section, std::string_view key) {
  // For example, section "PRINT" and key "x" are filed as "PRINT/x".
  return std::string(section).append("/").append(key);
}

}  // namespace

// Every argument except kind is kept by reference and must outlive this object.
KindExchange::KindExchange(QueueKind kind, RecordedJobs& recorded, const std::string& computerName,
                           BridgeLog& log, ProgramStarter& starter)
    : kind_(kind), recorded_(recorded), computerName_(computerName), log_(log), starter_(starter) {}

void KindExchange::write(std::string_view section, std::string_view key,
                         const std::string& utf8Value, bool always) {
  // The value is cleaned and converted to the ANSI code page before the comparison. The cache
  // therefore holds the text exactly as written to the file.
  std::string value = platform::text::utf8ToAnsi(withoutControlCharacters(utf8Value));
  std::string name = keyName(section, key);
  auto last = written_.find(name);
  if (!always && last != written_.end() && last->second == value) return;
  auto file = exchangeFileOf(kind_);
  // After a failed write the cache is left as it was, so the next call retries. The problem is
  // logged once per file until a write succeeds again.
  if (!platform::profile::writeString(file, section, key, value)) {
    log_.trouble("exchange " + file.string(), "cannot write " + file.string());
    return;
  }
  log_.over("exchange " + file.string(), "the exchange file " + file.string() + " is written again");
  written_[name] = value;
}

void KindExchange::forget(std::string_view section, std::string_view key) {
  // After this, the next write of the key reaches the file even if its value is unchanged.
  written_.erase(keyName(section, key));
}

void KindExchange::setStatus(const std::string& queue, int code) {
  auto found = std::find_if(statuses_.begin(), statuses_.end(),
                            [&](const QueueStatus& status) { return status.queue == queue; });
  // There is one entry per queue and an update keeps its place. The rewrite is skipped by write()
  // when the shown code did not change.
  if (found == statuses_.end())
    statuses_.push_back({queue, code});
  else
    found->code = code;
  writeStatus();
}

void KindExchange::writeStatus() {
  const QueueStatus* shown = shownStatus(statuses_);
  // With no queue shown, the ready code is written.
  write(ex::kMessages, ex::kStatusCode, std::to_string(shown ? shown->code : kReadyCode));
}

bool KindExchange::shows(const std::string& queue) const {
  const QueueStatus* shown = shownStatus(statuses_);
  return shown && shown->queue == queue;
}

bool KindExchange::anyJobUnderWay() const {
  return std::any_of(underWay_.begin(), underWay_.end(), [](const auto& entry) { return entry.second; });
}

void KindExchange::writeJobUnderWay(bool always) {
  // Both keys always carry the same value.
  std::string value = anyJobUnderWay() ? "1" : "0";
  write(ex::kSpool, ex::kPrinting, value, always);
  write(ex::kMessages, ex::kSending, value, always);
}

void KindExchange::setJobUnderWay(const std::string& queue, bool underWay) {
  underWay_[queue] = underWay;
  writeJobUnderWay(false);
}

void KindExchange::dropQueue(const std::string& queue) {
  // Once the queue is gone, its status and job flag no longer count. The rewrite shows another
  // queue's status or the ready code.
  statuses_.erase(std::remove_if(statuses_.begin(), statuses_.end(),
                                 [&](const QueueStatus& status) { return status.queue == queue; }),
                  statuses_.end());
  underWay_.erase(queue);
  writeStatus();
  writeJobUnderWay(false);
}

void KindExchange::end(std::chrono::milliseconds runLimit) {
  auto limit = std::chrono::steady_clock::now() + runLimit;
  // Polls every 10 ms until the recorder exits or the limit passes. A recorder still running at
  // the limit is not marked as recorded.
  while (recorderPid_ > 0 && !starter_.hasExited(recorderPid_) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (recorderPid_ > 0 && starter_.hasExited(recorderPid_)) finishRun();
  // Nobody answers for a job once the bridge is gone: with the keys at 0 the
  // window's cancel goes to the printer itself instead of waiting for us.
  underWay_.clear();
  writeJobUnderWay(true);
}

void KindExchange::addRecord(const std::string& key, const platform::print::JobAttributes& job) {
  // A key that is running or already pending is not queued again.
  if (!hasRecord(key)) pending_.push_back({key, job});
}

bool KindExchange::hasRecord(const std::string& key) const {
  return key == runningKey_ ||
         std::any_of(pending_.begin(), pending_.end(), [&](const Record& record) { return record.key == key; });
}

void KindExchange::finishRun() {
  // A failed save is logged, yet the pid and key are cleared anyway so that the next record can
  // start.
  if (!recorded_.add(runningKey_))
    log_.trouble("recorded", "cannot save the recorded jobs to " + recorded_.file().string());
  recorderPid_ = -1;
  runningKey_.clear();
}

void KindExchange::makeDatabaseIfMissing() {
  auto database = logrecorder::logDatabasePath();
  std::error_code ignored;
  // An error from exists counts as missing, so creation is still tried.
  if (std::filesystem::exists(database, ignored)) return;
  try {
    logdb::initLogDatabase(database);
    log_.note("made the usage log database " + database.string());
  } catch (const platform::database::CDaoException&) {
    // Made meanwhile by someone else, or it cannot be: the recorder says which.
  }
}

void KindExchange::pumpRecords() {
  // Only one recorder runs at a time: while it runs nothing else starts, and once it has exited
  // its record is saved first.
  if (recorderPid_ > 0) {
    if (!starter_.hasExited(recorderPid_)) return;
    finishRun();
  }
  if (pending_.empty()) return;
  makeDatabaseIfMissing();
  const Record& record = pending_.front();
  // Each value is written with always set, so every key reaches the file even if the previous
  // record had the same value.
  for (const auto& [key, value] : printRecord(record.job, computerName_)) write("PRINT", key, value, true);
  std::string error;
  int pid = starter_.start("QZ3317VT_EXEPrintLog", {printLogWord(kind_)}, error);
  std::string trouble = std::string("recorder ") + printLogWord(kind_);
  // The record stays at the front of pending_ and is tried again on the next call. The failure is
  // logged once until a start succeeds.
  if (pid < 0) {
    // The record waits for the next round: an installation fault loses no job.
    log_.trouble(trouble, "cannot start QZ3317VT_EXEPrintLog: " + error);
    return;
  }
  log_.over(trouble, "QZ3317VT_EXEPrintLog starts again");
  recorderPid_ = pid;
  runningKey_ = record.key;
  // The record leaves the queue only after its recorder has started.
  pending_.pop_front();
}

}  // namespace bridge

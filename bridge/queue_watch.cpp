// One queue's watch: subscription, status keys, answers, records.
#include "bridge/queue_watch.h"

#include <algorithm>
#include <utility>

#include <ctime>

#include "bridge/job_settings.h"
#include "bridge/print_record.h"
#include "bridge/program_start.h"
#include "bridge/reason_map.h"
#include "monitor/exchange/exchange_keys.h"
#include "profile/profile.h"

namespace bridge {
namespace {

namespace ex = monitor::exchange;

using platform::print::Delivery;
using platform::print::JobAttributes;
using platform::print::JobState;
using platform::print::Outcome;

// Started and not ended: the backend holds or stopped it, or it prints.
bool isUnderWay(const JobAttributes& job) {
  // processingAt > 0 means the job was started at some time, so a job held or stopped after its
  // start still counts as under way.
  return job.processingAt > 0 && !hasEnded(job.state);
}

}  // namespace

QueueWatch::QueueWatch(std::string queue, KindExchange& exchange, platform::print::PrintServer& server,
                       RecordedJobs& recorded, const WatchSettings& settings, BridgeLog& log,
                       ProgramStarter& starter)
    : queue_(std::move(queue)), exchange_(exchange), server_(server), recorded_(recorded),
      settings_(settings), log_(log), starter_(starter) {
  // With no asker, printerQuestion_ stays empty and askPrinter returns at once.
  if (settings_.asker) printerQuestion_.emplace(*settings_.asker);
  if (exchange_.kind() == QueueKind::Local) exchange_.write(ex::kSpool, ex::kPort, std::string(ex::kUsbPort));
  // Records jobs that ended before this start and are not yet recorded, such as one whose recorder
  // run an earlier bridge did not see end.
  recordEndedJobs();
}

bool QueueWatch::busy() const {
  return ownJob_.has_value() || question_.has_value() || exchange_.recording();
}

// Unreachable leaves the queue stale, so the first look after the server returns reads it in full.
// Any other outcome, NotFound included, counts as an answer.
bool QueueWatch::reachable(Outcome outcome) {
  if (outcome == Outcome::Unreachable) {
    log_.trouble("server", "the print server does not answer (" + server_.lastError() +
                               "); printing goes on, the status follows when it is back");
    stale_ = true;
    return false;
  }
  log_.over("server", "the print server answers again");
  return true;
}

platform::base::SteadyTime QueueWatch::tick(platform::base::SteadyTime now) {
  // Whenever the subscription is not held, stale_ makes sure the queue is read once it is held
  // again.
  if (keepSubscription(now) != Subscription::Held) {
    stale_ = true;
  } else if (delivery_ == Delivery::Push) {
    // std::exchange clears heard_ as it reads it, so each signal heard brings one refresh.
    if (std::exchange(heard_, false) || stale_) refresh();
  } else {
    int events = 0;
    Outcome pulled = server_.pullEvents(queue_, subscription_, sequence_, events);
    if (pulled == Outcome::NotFound) {
      subscription_ = 0;  // expired or forgotten by a restarted server
      stale_ = true;
    } else if (reachable(pulled) && (events > 0 || stale_)) {
      refresh();
    }
  }
  askPrinter(now);
  checkAnswer();
  exchange_.pumpRecords();
  // Reaping the window's pid here lets startMonitor start a new one once it has closed.
  if (monitorPid_ > 0 && starter_.hasExited(monitorPid_)) monitorPid_ = -1;
  // With the default settings a busy watch looks again 200 ms later; otherwise it waits 2000 ms.
  return now + (busy() ? settings_.activePoll : settings_.idlePoll);
}

Delivery QueueWatch::wantedDelivery() const {
  // Push needs all three: a listening bus, a server on this machine and no earlier refusal. Once
  // refused, the queue is polled for as long as the watch lives.
  bool push = settings_.events && settings_.events->listening() && server_.onThisMachine() && !pushRefused_;
  return push ? Delivery::Push : Delivery::Pull;
}

QueueWatch::Subscription QueueWatch::keepSubscription(platform::base::SteadyTime now) {
  // The delivery differs when the bus went away, so the pushed subscription is cancelled and a
  // pulled one is made below.
  if (subscription_ != 0 && delivery_ != wantedDelivery()) {
    log_.note("the system bus went away: queue " + queue_ + " is polled");
    server_.unsubscribe(queue_, subscription_);
    subscription_ = 0;
  }
  // Renewal comes at half the lease: with leaseSeconds 600 it is renewed after 300 s, which leaves
  // 300 s before the lease runs out.
  if (subscription_ != 0 && now < renewAt_) return Subscription::Held;
  if (subscription_ != 0) {
    Outcome renewed = server_.renew(queue_, subscription_, settings_.leaseSeconds);
    if (!reachable(renewed)) return Subscription::Unreachable;
    if (renewed == Outcome::Done) {
      renewAt_ = now + std::chrono::seconds(settings_.leaseSeconds / 2);
      // A signal lost on the bus is caught up here at the latest.
      if (delivery_ == Delivery::Push) stale_ = true;
      return Subscription::Held;
    }
    // The server answered but did not renew, so control falls through and a new subscription is
    // made.
    subscription_ = 0;  // expired or refused: a new one follows
  }
  int id = 0;
  Outcome made = subscribe(wantedDelivery(), id);
  if (!reachable(made)) return Subscription::Unreachable;
  if (made != Outcome::Done) {
    log_.trouble("queue " + queue_, "queue " + queue_ + " cannot be watched (" + server_.lastError() +
                                        "); trying again");
    // NotFound means the queue is gone. Its jobs are recorded and its status is taken out of the
    // exchange, while the Refused result makes tick mark the watch stale.
    if (made == Outcome::NotFound) queueDeleted();
    return Subscription::Refused;
  }
  log_.over("queue " + queue_, "queue " + queue_ + " is watched again");
  subscription_ = id;
  // A new subscription starts its sequence afresh, and stale_ reads the queue once to catch
  // changes made before it existed.
  sequence_ = 0;
  heard_ = false;
  renewAt_ = now + std::chrono::seconds(settings_.leaseSeconds / 2);
  stale_ = true;
  return Subscription::Held;
}

// A server that refuses to push (it has no D-Bus notifier) is asked for a
// pulled subscription at once, and from then on.
Outcome QueueWatch::subscribe(Delivery delivery, int& id) {
  // Set before the call, so that keepSubscription compares against the delivery actually asked
  // for.
  delivery_ = delivery;
  Outcome made = server_.subscribe(queue_, settings_.leaseSeconds, delivery, id);
  if (delivery == Delivery::Push && made == Outcome::Refused) {
    log_.note("the print server pushes no events for queue " + queue_ + " (" + server_.lastError() +
              "): it is polled");
    pushRefused_ = true;
    delivery_ = Delivery::Pull;
    made = server_.subscribe(queue_, settings_.leaseSeconds, Delivery::Pull, id);
  }
  return made;
}

bool QueueWatch::isOwn(const JobAttributes& job) {
  if (job.user.empty()) {
    // insert(...).second is true only the first time an id is seen, so each hidden job gets one
    // log line.
    if (hiddenJobs_.insert(job.id).second)
      log_.note("job " + std::to_string(job.id) + " on " + queue_ +
                " hides its owner from this user: its status shows, it is not recorded");
    return false;
  }
  return job.user == settings_.user;
}

void QueueWatch::refresh() {
  Outcome read = server_.queue(queue_, attributes_);
  if (!reachable(read)) return;
  if (read != Outcome::Done) {
    // With the subscription dropped, the next tick subscribes again; for a deleted queue that
    // returns NotFound, and queueDeleted follows.
    subscription_ = 0;
    return;
  }
  std::vector<JobAttributes> jobs;
  Outcome listed = server_.jobs(queue_, platform::print::WhichJobs::NotCompleted, jobs);
  if (!reachable(listed)) return;
  if (listed != Outcome::Done) {
    // Deleted meanwhile: the jobs last seen are kept for queueDeleted().
    subscription_ = 0;
    return;
  }
  // Cleared only once the queue and its jobs were both read.
  stale_ = false;
  jobs_ = std::move(jobs);

  std::optional<JobAttributes> own;
  // The first listed job of this user that is under way is taken as the user's job.
  for (const JobAttributes& job : jobs_)
    if (isUnderWay(job) && isOwn(job)) {
      own = job;
      break;
    }

  // Iterates over a copy because ids are erased as it goes. Ids no longer listed, or listed as
  // ended, drop out; an id still there keeps newJob false.
  for (int id : std::set<int>(startedJobs_)) {
    bool stillThere = std::any_of(jobs_.begin(), jobs_.end(), [&](const JobAttributes& job) {
      return job.id == id && !hasEnded(job.state);
    });
    if (!stillThere) startedJobs_.erase(id);
  }

  // The question's job ended or another job took its place, so a window answer still in the file
  // must not be acted on.
  if (question_ && (!own || own->id != question_->jobId)) dropAnswer(*question_);
  // During a job the backend reports the printer's state, so a code asked between jobs is dropped.
  if (jobUnderWay()) printerCode_.reset();
  int code = shownCode();
  bool newJob = own && startedJobs_.insert(own->id).second;
  // startJob writes "JobInfo" and "Printing" = 1 before setStatus writes "msgCode". At a job's end
  // setStatus comes first and "Printing" = 0 after it, which is the order the window is given.
  if (newJob) startJob(*own);
  exchange_.setStatus(queue_, code);
  if (!own) exchange_.setJobUnderWay(queue_, false);
  // Only a new error or warning code counts as raised, so the same error seen on the next look
  // does not start the window again.
  bool raised = isErrorOrWarning(code) && code != lastCode_;
  lastCode_ = code;
  ownJob_ = own;

  if (own && isErrorOrWarning(code)) {
    question_ = Question{own->id, code};
  } else {
    question_.reset();
  }
  if (newJob || raised) startMonitor();
  // A short job may start and end between two looks: every event looks
  // for ended jobs, not only the end of a job seen under way.
  recordEndedJobs();
}

bool QueueWatch::jobUnderWay() const {
  // Counts the jobs of any user, not only this user's, so a stranger's job also stops the printer
  // from being asked.
  return attributes_.state == platform::print::QueueState::Processing ||
         std::any_of(jobs_.begin(), jobs_.end(), [](const JobAttributes& job) {
           return job.state == JobState::Processing || job.state == JobState::Stopped;
         });
}

int QueueWatch::shownCode() const {
  int code = statusCodeFor(attributes_.state, attributes_.stateReasons);
  // The printer's own code shows only where CUPS reports neither error nor warning. For example,
  // CUPS shows ready while the printer reports a warning, and the warning is shown.
  if (printerCode_ && !isErrorOrWarning(code)) return *printerCode_;
  return code;
}

void QueueWatch::askPrinter(platform::base::SteadyTime now) {
  if (!printerQuestion_ || exchange_.kind() != QueueKind::Local) return;
  if (auto answer = printerQuestion_->take()) {
    // A job that started meanwhile has the printer's word through the backend.
    bool current = !stale_ && !jobUnderWay() && answer->code && isErrorOrWarning(*answer->code);
    showPrinterCode(current ? answer->code : std::nullopt);
  }
  // One question at a time, and the next one no sooner than printerPoll (5000 ms by default) after
  // the last started.
  if (now < askPrinterAt_ || printerQuestion_->pending()) return;
  askPrinterAt_ = now + settings_.printerPoll;
  if (stale_ || jobUnderWay()) {
    showPrinterCode(std::nullopt);
    return;
  }
  printerQuestion_->start(attributes_.deviceUri);
}

void QueueWatch::showPrinterCode(std::optional<int> asked) {
  // An unchanged code writes nothing and does not start the window again.
  if (asked == printerCode_) return;
  printerCode_ = asked;
  int code = shownCode();
  exchange_.setStatus(queue_, code);
  bool raised = isErrorOrWarning(code) && code != lastCode_;
  lastCode_ = code;
  if (raised) startMonitor();
}

void QueueWatch::startJob(const JobAttributes& job) {
  // Written with always = true, so each job's settings reach the file even when they equal the
  // previous job's.
  for (const auto& [key, value] : jobSettings(job)) exchange_.write("JobInfo", key, value, true);
  exchange_.setJobUnderWay(queue_, true);
}

void QueueWatch::recordEndedJobs() {
  std::vector<JobAttributes> ended;
  if (!reachable(server_.jobs(queue_, platform::print::WhichJobs::Completed, ended))) {
    stale_ = true;
    return;
  }
  for (const JobAttributes& job : ended) {
    // Jobs that ended before since() are left out, and so are other users' jobs. addRecord counts
    // a key once, so a job handed in again on a later look is not recorded twice.
    if (!hasEnded(job.state) || job.completedAt < recorded_.since() || !isOwn(job)) continue;
    std::string key = RecordedJobs::keyOf(job, queue_);
    if (!recorded_.contains(key)) exchange_.addRecord(key, job);
  }
}

void QueueWatch::queueDeleted() {
  // CUPS cancels the queue's jobs and forgets them: what the last look saw
  // is all there is to record.
  for (JobAttributes job : jobs_) {
    if (hasEnded(job.state) || !isOwn(job)) continue;
    std::string key = RecordedJobs::keyOf(job, queue_);
    if (recorded_.contains(key)) continue;
    job.state = JobState::Canceled;
    job.completedAt = std::time(nullptr);
    exchange_.addRecord(key, job);
  }
  jobs_.clear();
  ownJob_.reset();
  question_.reset();
  // With lastCode_ at 0, the first error of a queue that comes back counts as raised.
  lastCode_ = 0;
  exchange_.dropQueue(queue_);
}

void QueueWatch::dropAnswer(const Question& question) {
  if (exchange_.kind() != QueueKind::Local || !exchange_.shows(queue_)) return;
  // Only when "msgCode" reads as answered is there an answer to drop.
  if (platform::profile::getInt(exchangeFileOf(exchange_.kind()), ex::kMessages, ex::kStatusCode, 0) !=
      ex::kAnsweredCode) {
    return;
  }
  log_.note("the answer was for job " + std::to_string(question.jobId) + ", which has ended: nothing done");
  // Written again below, so the answer is not taken for the next question.
  exchange_.forget(ex::kMessages, ex::kStatusCode);
}

void QueueWatch::checkAnswer() {
  if (!question_ || exchange_.kind() != QueueKind::Local || !exchange_.shows(queue_)) return;
  auto file = exchangeFileOf(exchange_.kind());
  if (platform::profile::getInt(file, ex::kMessages, ex::kStatusCode, 0) != ex::kAnsweredCode) {
    return;
  }
  // Read with the default "0" and a limit of 16 characters.
  std::string result = platform::profile::getString(file, ex::kMessages, ex::kAnswer, "0", 16);
  Question question = *question_;
  // The question is cleared before acting; refresh below sets it again if the job still shows an
  // error or a warning.
  question_.reset();
  actOnAnswer(question, result);
  // The driver writes the status that follows the answer.
  exchange_.forget(ex::kMessages, ex::kStatusCode);
  // The re-read writes "msgCode" again over the answered code, since forget made its next write go
  // to the file.
  stale_ = true;
  refresh();
}

void QueueWatch::actOnAnswer(const Question& question, const std::string& result) {
  auto job = std::find_if(jobs_.begin(), jobs_.end(),
                          [&](const JobAttributes& j) { return j.id == question.jobId; });
  std::string name = "job " + std::to_string(question.jobId);
  // The job is gone from the list or has ended, so nothing is sent to CUPS.
  if (job == jobs_.end() || hasEnded(job->state)) {
    log_.note("the answer was for " + name + ", which has ended: nothing done");
    return;
  }
  if (ex::cancelsJob(result)) {
    reportOperation(server_.cancelJob(question.jobId), "cancel " + name, question, result);
    return;
  }
  // Not a cancel: a held job is released and a stopped queue resumed, and both can happen for one
  // answer.
  if (job->state == JobState::Held)
    reportOperation(server_.releaseJob(question.jobId), "release " + name, question, result);
  if (attributes_.state == platform::print::QueueState::Stopped)
    reportOperation(server_.resumeQueue(queue_), "resume queue " + queue_, question, result);
}

void QueueWatch::reportOperation(Outcome outcome, const std::string& what, const Question& question,
                                 const std::string& result) {
  if (outcome == Outcome::Done) {
    log_.note(what + " (answer " + result + " to " + std::to_string(question.code) + ")");
  } else if (outcome == Outcome::NotAllowed) {
    log_.note("CUPS does not let " + settings_.user + " " + what + " (" + server_.lastError() +
              "): that takes the printer administrator");
  } else {
    log_.note("cannot " + what + ": " + server_.lastError());
  }
}

void QueueWatch::startMonitor() {
  // hasExited(-1) is true, so the first start goes ahead; the window is not started again while
  // the last one still runs.
  if (exchange_.kind() != QueueKind::Local || !starter_.hasExited(monitorPid_)) return;
  std::string error;
  monitorPid_ = starter_.start("QZ3317VT_PSM", {"STM"}, error);
  if (monitorPid_ < 0)
    log_.trouble("monitor", "cannot start QZ3317VT_PSM: " + error);
  else
    log_.note("started QZ3317VT_PSM STM (pid " + std::to_string(monitorPid_) + ")");
}

void QueueWatch::stop() {
  // Cancels the subscription with the server and forgets its id.
  if (subscription_ != 0) server_.unsubscribe(queue_, subscription_);
  subscription_ = 0;
}

}  // namespace bridge

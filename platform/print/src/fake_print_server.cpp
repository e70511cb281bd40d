// The in-memory print server of the tests.
#include "print/fake_print_server.h"

#include <algorithm>
#include <chrono>

namespace platform::print {
namespace {

// Canceled, Aborted and Completed are the end states. operate refuses any job already in one, and
// jobs() uses this test to split finished jobs from pending ones.
bool ended(JobState state) {
  return state == JobState::Canceled || state == JobState::Aborted || state == JobState::Completed;
}

}  // namespace

// Adding a name that is already present replaces that queue and drops its jobs. Subscriptions on
// the name stay, and post notifies them.
void FakePrintServer::addQueue(const QueueAttributes& queue) {
  queues_[queue.name] = Queue{queue, {}};
  post(queue.name);
}

void FakePrintServer::deleteQueue(const std::string& name) {
  queues_.erase(name);
  // Drops every subscription on the queue, whether expired or not, so renew, unsubscribe or
  // pullEvents with those ids then give NotFound.
  std::erase_if(subscriptions_, [&](const auto& entry) { return entry.second.queue == name; });
}

void FakePrintServer::setQueueState(const std::string& name, QueueState state,
                                    std::vector<std::string> reasons) {
  // at throws std::out_of_range for an unknown queue instead of returning an Outcome. putJob does
  // the same.
  auto& attributes = queues_.at(name).attributes;
  attributes.state = state;
  attributes.stateReasons = std::move(reasons);
  post(name);
}

void FakePrintServer::putJob(const std::string& queue, const JobAttributes& job) {
  auto& jobs = queues_.at(queue).jobs;
  // Ids are matched within this queue only. An existing job is overwritten whole and a new one is
  // appended. A job with the same id in another queue stays, and findJob returns whichever comes
  // first in map order.
  auto same = std::find_if(jobs.begin(), jobs.end(), [&](const JobAttributes& j) { return j.id == job.id; });
  if (same == jobs.end()) {
    jobs.push_back(job);
  } else {
    *same = job;
  }
  post(queue);
}

int FakePrintServer::subscriptions() const {
  // Counts unexpired leases without removing the expired ones. A lease ending exactly now is not
  // counted, which agrees with the <= in forgetExpired.
  return static_cast<int>(std::count_if(subscriptions_.begin(), subscriptions_.end(), [&](const auto& entry) {
    return clock_.now() < entry.second.expiresAt;
  }));
}

std::optional<Outcome> FakePrintServer::forced(Call call) {
  // Each public call passes through here first, so requests_ counts every call, forced or not. A
  // forced outcome replaces the call's whole effect and sets lastError_.
  ++requests_;
  auto it = forced_.find(call);
  if (it == forced_.end()) return std::nullopt;
  lastError_ = "the test server answers so";
  return it->second;
}

Outcome FakePrintServer::fail(Outcome outcome, const std::string& words) {
  lastError_ = words;
  return outcome;
}

void FakePrintServer::post(const std::string& queue) {
  for (auto& [id, subscription] : subscriptions_) {
    if (subscription.queue != queue) continue;
    // Every subscription on the queue counts the event, including pull and expired ones, because
    // pullEvents reads this counter. Only an unexpired push subscription forwards it to pushed_.
    ++subscription.events;
    if (subscription.delivery == Delivery::Push && clock_.now() < subscription.expiresAt)
      pushed_->hear(PrintEvent{queue});
  }
}

void FakePrintServer::forgetExpired() {
  std::erase_if(subscriptions_, [&](const auto& entry) { return entry.second.expiresAt <= clock_.now(); });
}

JobAttributes* FakePrintServer::findJob(int jobId, std::string* queue) {
  for (auto& [name, entry] : queues_)
    for (auto& job : entry.jobs)
      if (job.id == jobId) {
        // The queue name is filled only on a match. The pointer stays valid until that queue's job
        // vector changes.
        if (queue) *queue = name;
        return &job;
      }
  return nullptr;
}

std::optional<std::vector<QueueAttributes>> FakePrintServer::queues() {
  // Any forced outcome for Queues, Done included, yields nullopt.
  if (forced(Call::Queues)) return std::nullopt;
  std::vector<QueueAttributes> all;
  for (const auto& [name, entry] : queues_) all.push_back(entry.attributes);
  return all;
}

Outcome FakePrintServer::queue(const std::string& name, QueueAttributes& out) {
  if (auto outcome = forced(Call::Queue)) return *outcome;
  auto it = queues_.find(name);
  if (it == queues_.end()) return fail(Outcome::NotFound, "no queue " + name);
  out = it->second.attributes;
  return Outcome::Done;
}

Outcome FakePrintServer::jobs(const std::string& queue, WhichJobs which, std::vector<JobAttributes>& out) {
  if (auto outcome = forced(Call::Jobs)) return *outcome;
  auto it = queues_.find(queue);
  if (it == queues_.end()) return fail(Outcome::NotFound, "no queue " + queue);
  // out is cleared only once the queue is found, so NotFound leaves it untouched.
  // WhichJobs::Completed selects ended jobs, and any other value selects unended ones.
  out.clear();
  for (const auto& job : it->second.jobs)
    if (ended(job.state) == (which == WhichJobs::Completed)) out.push_back(job);
  return Outcome::Done;
}

Outcome FakePrintServer::subscribe(const std::string& queue, int leaseSeconds, Delivery delivery, int& id) {
  if (auto outcome = forced(Call::Subscribe)) return *outcome;
  if (!queues_.count(queue)) return fail(Outcome::NotFound, "no queue " + queue);
  if (delivery == Delivery::Push && !pushed_) return fail(Outcome::Refused, "no D-Bus notifier");
  // Ids come from a counter and are never reused. With leaseSeconds 60 at time t, the lease ends
  // at t+60s. A lease of 0 or less is already expired.
  id = nextSubscription_++;
  subscriptions_[id] = Subscription{queue, clock_.now() + std::chrono::seconds(leaseSeconds), delivery, 0};
  return Outcome::Done;
}

Outcome FakePrintServer::renew(const std::string& /*queue*/, int id, int leaseSeconds) {
  if (auto outcome = forced(Call::Renew)) return *outcome;
  // Expired entries are erased first, so an expired id gives NotFound instead of being revived.
  // The queue argument is ignored.
  forgetExpired();
  auto it = subscriptions_.find(id);
  if (it == subscriptions_.end()) return fail(Outcome::NotFound, "no subscription " + std::to_string(id));
  it->second.expiresAt = clock_.now() + std::chrono::seconds(leaseSeconds);
  return Outcome::Done;
}

Outcome FakePrintServer::unsubscribe(const std::string& /*queue*/, int id) {
  if (auto outcome = forced(Call::Unsubscribe)) return *outcome;
  forgetExpired();
  if (subscriptions_.erase(id) == 0) return fail(Outcome::NotFound, "no subscription " + std::to_string(id));
  return Outcome::Done;
}

Outcome FakePrintServer::pullEvents(const std::string& /*queue*/, int id, int& sequence, int& events) {
  if (auto outcome = forced(Call::PullEvents)) return *outcome;
  forgetExpired();
  auto it = subscriptions_.find(id);
  if (it == subscriptions_.end()) return fail(Outcome::NotFound, "no subscription " + std::to_string(id));
  if (it->second.delivery == Delivery::Push) return fail(Outcome::Refused, "a push subscription is not pulled");
  // sequence is the caller's cursor. With a counter of 5 and a sequence of 3, events becomes 2 and
  // sequence becomes 5. A sequence ahead of the counter gives 0 events and is moved back to the
  // counter.
  events = std::max(0, it->second.events - sequence);
  sequence = it->second.events;
  return Outcome::Done;
}

Outcome FakePrintServer::operate(Call call, int jobId, std::optional<JobState> from, JobState to,
                                 const std::string& what) {
  if (auto outcome = forced(call)) return *outcome;
  std::string queue;
  JobAttributes* job = findJob(jobId, &queue);
  if (!job) return fail(Outcome::NotFound, "no job " + std::to_string(jobId));
  // A job in an end state is always refused. from, when given, is the one state allowed.
  if (ended(job->state) || (from && job->state != *from))
    return fail(Outcome::Refused, "job " + std::to_string(jobId) + " is not in a state for " + what);
  job->state = to;
  // Entering an end state stamps completedAt in whole seconds of wall-clock time.
  if (ended(to))
    job->completedAt = std::chrono::duration_cast<std::chrono::seconds>(
                           clock_.wallNow().time_since_epoch()).count();
  // Entries read, for example, "cancel 7".
  operations_.push_back(what + " " + std::to_string(jobId));
  post(queue);
  return Outcome::Done;
}

Outcome FakePrintServer::releaseJob(int jobId) {
  return operate(Call::Release, jobId, JobState::Held, JobState::Processing, "release");
}

Outcome FakePrintServer::cancelJob(int jobId) {
  return operate(Call::Cancel, jobId, std::nullopt, JobState::Canceled, "cancel");
}

Outcome FakePrintServer::resumeQueue(const std::string& queue) {
  if (auto outcome = forced(Call::Resume)) return *outcome;
  auto it = queues_.find(queue);
  if (it == queues_.end()) return fail(Outcome::NotFound, "no queue " + queue);
  // Sets Idle from any state without checking the current one, then logs and notifies.
  it->second.attributes.state = QueueState::Idle;
  operations_.push_back("resume " + queue);
  post(queue);
  return Outcome::Done;
}

}  // namespace platform::print

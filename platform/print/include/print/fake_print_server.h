// A print server for tests: queues, jobs and subscriptions held in memory,
// with leases on a clock of the test's choosing (base/fake_clock.h), so a
// test shows in one step what a real server shows only after minutes.
//
// Every change a test makes to a queue or its jobs is one event for each
// subscription of that queue. A subscription ends when its lease runs out
// on the clock; then renew and pullEvents answer NotFound, as the real
// server does for one it forgot. Deleting a queue forgets its jobs and
// subscriptions. Each call can be made to answer another outcome (a
// refused renewal, an operation this user may not do, a server that is
// down); the job and queue operations a call carries out are listed in
// operations(). A push subscription's events go to the FakePrintEvents
// given to pushTo(); without one the server refuses to push, as a server
// without the D-Bus notifier does.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "print/fake_print_events.h"
#include "print/print_server.h"

namespace platform::print {

enum class Call { Queues, Queue, Jobs, Subscribe, Renew, Unsubscribe, PullEvents, Release, Cancel, Resume };

class FakePrintServer final : public PrintServer {
 public:
  explicit FakePrintServer(const base::Clock& clock) : clock_(clock) {}

  // The test's side.
  void addQueue(const QueueAttributes& queue);
  void deleteQueue(const std::string& name);
  void setQueueState(const std::string& name, QueueState state, std::vector<std::string> reasons);
  // Adds the job, or replaces the one with its id.
  void putJob(const std::string& queue, const JobAttributes& job);
  // Every call of `call` answers `outcome` until answerNormally(call)
  // (queues() answers nullopt for any outcome); Unreachable for every call
  // is a server that is down.
  void answer(Call call, Outcome outcome) { forced_[call] = outcome; }
  void answerNormally(Call call) { forced_.erase(call); }
  // "release 5", "cancel 5", "resume q", in the order carried out.
  const std::vector<std::string>& operations() const { return operations_; }
  // The subscriptions alive now.
  int subscriptions() const;
  // Where push subscriptions deliver; whether the server is on this machine.
  void pushTo(FakePrintEvents* events) { pushed_ = events; }
  void setOnThisMachine(bool local) { onThisMachine_ = local; }
  // How many calls were made to the server (each is a request to a real one).
  int requests() const { return requests_; }

  // PrintServer.
  std::optional<std::vector<QueueAttributes>> queues() override;
  Outcome queue(const std::string& name, QueueAttributes& out) override;
  Outcome jobs(const std::string& queue, WhichJobs which, std::vector<JobAttributes>& out) override;
  bool onThisMachine() const override { return onThisMachine_; }
  Outcome subscribe(const std::string& queue, int leaseSeconds, Delivery delivery, int& id) override;
  Outcome renew(const std::string& queue, int id, int leaseSeconds) override;
  Outcome unsubscribe(const std::string& queue, int id) override;
  Outcome pullEvents(const std::string& queue, int id, int& sequence, int& events) override;
  Outcome releaseJob(int jobId) override;
  Outcome cancelJob(int jobId) override;
  Outcome resumeQueue(const std::string& queue) override;
  std::string lastError() const override { return lastError_; }

 private:
  struct Queue {
    QueueAttributes attributes;
    std::vector<JobAttributes> jobs;
  };
  struct Subscription {
    std::string queue;
    base::SteadyTime expiresAt;
    Delivery delivery = Delivery::Pull;
    int events = 0;
  };

  // The forced outcome of `call`, if any, with its words in lastError().
  std::optional<Outcome> forced(Call call);
  Outcome fail(Outcome outcome, const std::string& words);
  void post(const std::string& queue);
  void forgetExpired();
  JobAttributes* findJob(int jobId, std::string* queue = nullptr);
  // Moves the job (in state `from`, when given; not ended) to `to`.
  Outcome operate(Call call, int jobId, std::optional<JobState> from, JobState to, const std::string& what);

  const base::Clock& clock_;
  std::map<std::string, Queue> queues_;
  std::map<int, Subscription> subscriptions_;
  std::map<Call, Outcome> forced_;
  std::vector<std::string> operations_;
  std::string lastError_;
  int nextSubscription_ = 1;
  FakePrintEvents* pushed_ = nullptr;
  bool onThisMachine_ = true;
  int requests_ = 0;
};

}  // namespace platform::print

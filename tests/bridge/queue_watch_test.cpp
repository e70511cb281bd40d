// One queue's watch and the queue discovery on the in-memory print server
// with the fake clock: answers that meet a job which ended, subscriptions
// that expire or whose renewal is refused, a server that goes away, and the
// operations an answer carries out; events pushed over the bus, and the
// poll that takes over where nothing pushes. What needs the real cupsd (its event
// timing, its policies, the programs started) stays in bridge_process_test.
#include <gtest/gtest.h>

#include <errno.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <string>
#include <thread>
#include <vector>

#include "base/fake_clock.h"
#include "bridge/bridge_log.h"
#include "bridge/kind_exchange.h"
#include "bridge/printer_asker.h"
#include "bridge/program_start.h"
#include "bridge/queue_watch.h"
#include "bridge/reason_map.h"
#include "bridge/recorded_jobs.h"
#include "bridge/watched_queues.h"
#include "print/fake_print_server.h"
#include "profile/profile.h"
#include "tests/support/temp_root.h"

namespace {

using platform::print::Call;
using platform::print::JobAttributes;
using platform::print::JobState;
using platform::print::Outcome;
using platform::print::QueueState;

// Starts nothing: hands out pids, which end when the test says so.
class CountingStarter final : public bridge::ProgramStarter {
 public:
  // Records the program with only its first argument, so a start of "QZ3317VT_PSM" with arguments
  // "STM", … is listed as "QZ3317VT_PSM STM". It hands out pids from 1001 upward, marks each as
  // running, and never fails, so the error text is left untouched.
  int start(const std::string& program, const std::vector<std::string>& arguments, std::string&) override {
    started.push_back(program + (arguments.empty() ? "" : " " + arguments.front()));
    running.insert(++lastPid_);
    return lastPid_;
  }
  // A pid counts as exited once it is no longer in `running`, so a pid this starter never gave out
  // also reads as exited.
  bool hasExited(int pid) override { return running.count(pid) == 0; }
  // Makes every pid handed out so far read as exited on the next hasExited call.
  void endAll() { running.clear(); }

  // One entry per start, in the order they happened; tests compare the whole list, so an extra
  // start fails them.
  std::vector<std::string> started;
  std::set<int> running;

 private:
  // The first pid handed out is 1001, because start pre-increments.
  int lastPid_ = 1000;
};

// The subscription lease in seconds, copied into the settings. Tests advance by kLease / 2 (30 s)
// to reach a renewal and by kLease + 5 (65 s) to pass the lease's end.
constexpr int kLease = 60;

// What a jammed, stopped queue shows.
std::string jamCode() { return std::to_string(bridge::statusCodeFor(QueueState::Stopped, {"media-jam-error"})); }

// Serves one idle queue "q" whose device URI has the usb scheme and whose model is QZ3317VT. The
// watch is built lazily, so settings that derived fixtures set in their constructors, such as the
// asker or the event source, are in place when it is built.
class WatchOnFakeServer : public ::testing::Test {
 protected:
  WatchOnFakeServer() {
    settings.user = "alice";
    settings.leaseSeconds = kLease;
    server.addQueue({"q", "usb://QZ3317VT", "QZ3317VT", QueueState::Idle, {}});
  }

  // Builds the watch on first use, from the fixture's exchange, server, recorded jobs, settings,
  // log and starter.
  bridge::QueueWatch& watch() {
    if (!watch_)
      watch_ = std::make_unique<bridge::QueueWatch>("q", exchange, server, recorded, settings, log, starter);
    return *watch_;
  }
  // One round now, then the clock moves on by the active poll.
  void tick() {
    // Two tick() calls in a row are therefore one active poll apart on the fake clock.
    watch().tick(clock.now());
    clock.advance(settings.activePoll);
  }
  std::string key(const char* section, const char* name) const {
    return platform::profile::getString(root.exchangeFile(), section, name, "<none>", 256);
  }
  // The window's answer, as it writes it.
  void answer(const std::string& result) {
    // msgCode is written after msgResult. Tests then expect msgCode to differ from "1001", which
    // shows that the watch took the answer and wrote a status of its own.
    ASSERT_TRUE(platform::profile::writeString(root.exchangeFile(), "DRVMSG", "msgResult", result));
    ASSERT_TRUE(platform::profile::writeString(root.exchangeFile(), "DRVMSG", "msgCode", "1001"));
  }
  // Builds job `id` with a uuid derived from the id and fixed timestamps. Only Completed and
  // Canceled jobs get a completion time, so the other states look like jobs still under way.
  JobAttributes job(int id, JobState state, const std::string& user = "alice") {
    JobAttributes attributes;
    attributes.id = id;
    attributes.uuid = "urn:uuid:job-" + std::to_string(id);
    attributes.state = state;
    attributes.user = user;
    attributes.name = "report";
    attributes.createdAt = 2000;
    attributes.processingAt = 2001;
    if (state == JobState::Completed || state == JobState::Canceled) attributes.completedAt = 2002;
    return attributes;
  }
  // A job of alice's held on a jammed, stopped queue: the window asks.
  void jamWithHeldJob(int id) {
    // One round on a stopped queue with a jam reason and a held job of alice's must leave Printing
    // at "1"; the tests that follow rely on the window having asked.
    server.setQueueState("q", QueueState::Stopped, {"media-jam-error"});
    server.putJob("q", job(id, JobState::Held));
    tick();
    ASSERT_EQ(key("DRVSPA", "Printing"), "1");
  }

  // Members are built in declaration order: the server needs the clock, the recorded jobs need the
  // root, and the exchange needs the recorded jobs, the log and the starter, all declared above
  // it.
  testing_support::TempRoot root;
  platform::base::FakeClock clock;
  platform::print::FakePrintServer server{clock};
  bridge::BridgeLog log;
  bridge::RecordedJobs recorded{root.path() / "recorded-jobs", 1000};
  CountingStarter starter;
  bridge::WatchSettings settings;
  bridge::KindExchange exchange{bridge::QueueKind::Local, recorded, "host", log, starter};

 private:
  std::unique_ptr<bridge::QueueWatch> watch_;
};

// One answer to the window's question, the state it meets, and what the server and standard error
// must show afterwards.
struct AnswerCase {
  const char* name;
  QueueState queueState;
  JobState jobState;
  const char* result;
  Outcome forcedOutcome;  // of every release, cancel and resume; Done: the server's own
  std::vector<std::string> operations;
  const char* logLine;  // a part of what standard error shows
};

class AnswerOnFakeServer : public WatchOnFakeServer, public ::testing::WithParamInterface<AnswerCase> {};

// The first round meets the job and writes the question. Outcomes are forced only after it, so
// that round runs against the server's normal answers. The second round reads the answer, and only
// its standard error is captured.
TEST_P(AnswerOnFakeServer, CarriesOutWhatTheAnswerAsks) {
  const AnswerCase& c = GetParam();
  server.setQueueState("q", c.queueState, {"media-jam-error"});
  server.putJob("q", job(5, c.jobState));
  tick();
  // Done marks a case that forces nothing: the server answers each call in its own way.
  if (c.forcedOutcome != Outcome::Done)
    for (Call call : {Call::Release, Call::Cancel, Call::Resume}) server.answer(call, c.forcedOutcome);
  answer(c.result);
  ::testing::internal::CaptureStderr();
  tick();
  std::string err = ::testing::internal::GetCapturedStderr();
  // Cases with a forced outcome expect an empty list, so an operation that was refused or not
  // allowed does not appear here.
  EXPECT_EQ(server.operations(), c.operations);
  EXPECT_NE(err.find(c.logLine), std::string::npos) << err;
  EXPECT_NE(key("DRVMSG", "msgCode"), "1001") << "the status that follows the answer is written";
}

// Each case's name says what its result string asks for. For example, "0" on a held job in an idle
// queue expects "release 5", and "1" on a stopped queue expects "resume q".
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerOnFakeServer,
    ::testing::Values(
        AnswerCase{"ContinueReleasesAHeldJob", QueueState::Idle, JobState::Held, "0", Outcome::Done,
                   {"release 5"}, "release job 5 (answer 0"},
        AnswerCase{"CancelCancelsIt", QueueState::Idle, JobState::Held, "4", Outcome::Done, {"cancel 5"},
                   "cancel job 5 (answer 4"},
        AnswerCase{"CancelOfTheOtherKindToo", QueueState::Processing, JobState::Processing, "68", Outcome::Done,
                   {"cancel 5"}, "cancel job 5"},
        AnswerCase{"ContinueResumesAStoppedQueue", QueueState::Stopped, JobState::Processing, "1",
                   Outcome::Done, {"resume q"}, "resume queue q"},
        AnswerCase{"AResumeThisUserMayNotDoIsOneLine", QueueState::Stopped, JobState::Processing, "1",
                   Outcome::NotAllowed, {}, "CUPS does not let alice resume queue q"},
        AnswerCase{"AFailedCancelIsOneLine", QueueState::Idle, JobState::Held, "4", Outcome::Refused, {},
                   "cannot cancel job 5"}),
    [](const ::testing::TestParamInfo<AnswerCase>& c) { return std::string(c.param.name); });

// The window answered, but the job ended (canceled at the printer,
// completed) before the bridge read the answer.
class AnswerAfterItsJobEnded : public WatchOnFakeServer,
                               public ::testing::WithParamInterface<std::pair<JobState, const char*>> {};

// The job is put again in an ended state after the question was written, and only then is the
// answer given. Two rounds follow: no release or cancel may reach the server, and the job-log
// program starts exactly once, after the status program.
TEST_P(AnswerAfterItsJobEnded, DoesNothingToTheServerAndRecordsTheJobOnce) {
  auto [ending, result] = GetParam();
  jamWithHeldJob(5);
  server.putJob("q", job(5, ending));
  answer(result);
  tick();
  tick();
  EXPECT_TRUE(server.operations().empty());
  EXPECT_EQ(key("DRVSPA", "Printing"), "0");
  EXPECT_EQ(starter.started, (std::vector<std::string>{"QZ3317VT_PSM STM", "QZ3317VT_EXEPrintLog PrintLog"}));

  // The next job of alice's on the jammed queue asks anew: the old answer
  // is not taken for it.
  server.putJob("q", job(6, JobState::Held));
  tick();
  tick();
  // The streamed message is evaluated only when the expectation fails, so front() is called only
  // on a list that is not empty.
  EXPECT_TRUE(server.operations().empty()) << server.operations().front();
}

// Each pair is an ending state and the answer that meets it, covering both a continue and a cancel
// on a canceled job.
INSTANTIATE_TEST_SUITE_P(Cases, AnswerAfterItsJobEnded,
                         ::testing::Values(std::pair{JobState::Canceled, "0"}, std::pair{JobState::Completed, "4"},
                                           std::pair{JobState::Canceled, "4"}));

TEST_F(WatchOnFakeServer, ASubscriptionThatExpiredMeanwhileIsMadeAgainAndTheChangeShows) {
  // The first round makes the subscription.
  tick();
  ASSERT_EQ(server.subscriptions(), 1);
  // The machine slept past the lease; the queue jammed meanwhile.
  clock.advance(std::chrono::seconds(kLease + 5));
  EXPECT_EQ(server.subscriptions(), 0);
  server.setQueueState("q", QueueState::Stopped, {"media-jam-error"});
  tick();
  EXPECT_EQ(server.subscriptions(), 1);
  EXPECT_NE(key("DRVMSG", "msgCode"), "10001");
  EXPECT_EQ(key("DRVMSG", "msgCode"), jamCode());
}

// Six steps of 30 s each, 180 s in all, so three leases' worth. After each step one subscription
// is still there, and a change made at the end is still seen.
TEST_F(WatchOnFakeServer, TheSubscriptionIsRenewedBeforeItsLeaseEnds) {
  tick();
  for (int i = 0; i < 6; ++i) {
    clock.advance(std::chrono::seconds(kLease / 2));
    tick();
    ASSERT_EQ(server.subscriptions(), 1) << "after " << (i + 1) * kLease / 2 << " s";
  }
  server.setQueueState("q", QueueState::Processing, {});
  tick();
  EXPECT_EQ(key("DRVMSG", "msgCode"), std::to_string(bridge::kPrintingCode));
}

struct RenewalCase {
  const char* name;
  Outcome renewal;
  const char* logLine;  // empty: none expected
};

class RefusedRenewal : public WatchOnFakeServer, public ::testing::WithParamInterface<RenewalCase> {};

// The first round subscribes. The forced renewal answer applies to the round half a lease later,
// whose standard error is captured. Renewals then answer normally, and the jam must still reach
// msgCode in the next round.
TEST_P(RefusedRenewal, TheWatchGoesOnAndSeesTheNextChange) {
  tick();
  server.answer(Call::Renew, GetParam().renewal);
  clock.advance(std::chrono::seconds(kLease / 2));
  ::testing::internal::CaptureStderr();
  tick();
  server.answerNormally(Call::Renew);
  server.setQueueState("q", QueueState::Stopped, {"media-jam-error"});
  tick();
  std::string err = ::testing::internal::GetCapturedStderr();
  // An empty logLine is found at position 0, so the "Refused" and "Forgotten" cases check only the
  // status keys.
  EXPECT_NE(err.find(GetParam().logLine), std::string::npos) << err;
  EXPECT_EQ(key("DRVMSG", "msgCode"), jamCode());
  EXPECT_EQ(key("DRVSPA", "Printing"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRenewal,
    ::testing::Values(RenewalCase{"Refused", Outcome::Refused, ""},
                      RenewalCase{"Forgotten", Outcome::NotFound, ""},
                      RenewalCase{"ServerDown", Outcome::Unreachable, "the print server does not answer"}),
    [](const ::testing::TestParamInfo<RenewalCase>& c) { return std::string(c.param.name); });

// With the queue gone, the held job of alice's must be recorded (its name "report" lands in the
// PRINT section) and the jam's status must give way to ready.
TEST_F(WatchOnFakeServer, ADeletedQueueRecordsAlicesJobCanceledAndDropsItsJam) {
  jamWithHeldJob(5);
  server.deleteQueue("q");
  clock.advance(std::chrono::seconds(kLease / 2));
  tick();
  EXPECT_EQ(key("DRVMSG", "msgCode"), std::to_string(bridge::kReadyCode));
  EXPECT_EQ(key("DRVSPA", "Printing"), "0");
  EXPECT_EQ(key("PRINT", "strDocmentName"), "report");
}

class DiscoveryOnFakeServer : public WatchOnFakeServer {
 protected:
  // An empty list of names watches each queue the discovery finds for this printer; a list that is
  // not empty watches just those queues, whatever their model.
  bridge::WatchedQueues queues(std::vector<std::string> names) {
    return bridge::WatchedQueues(std::move(names), server, recorded, settings, "host", log, starter);
  }
  // The log's lines as this program writes them: its own name first.
  static std::string lines(std::initializer_list<std::string_view> texts) {
    std::string all;
    for (auto text : texts) (((all += program_invocation_short_name) += ": ") += text) += '\n';
    return all;
  }
};

// "office" has another model and is left out. "net" is found by its model text even on a socket
// URI. Names come back sorted.
TEST_F(DiscoveryOnFakeServer, FindsThePrintersQueuesAndOnesAddedLater) {
  server.addQueue({"office", "ipp://office.invalid/", "Other Printer", QueueState::Idle, {}});
  auto watched = queues({});
  watched.discover();
  EXPECT_EQ(watched.names(), std::vector<std::string>{"q"});
  server.addQueue({"net", "socket://127.0.0.1:9100", "QZ3317VT net", QueueState::Idle, {}});
  watched.discover();
  EXPECT_EQ(watched.names(), (std::vector<std::string>{"net", "q"}));
}

// The first of the two discoveries logs the missing queue; the second logs nothing more. Once the
// queue exists, it is watched and then reported as there, in that order.
TEST_F(DiscoveryOnFakeServer, NamedQueuesOnlyAndAMissingOneIsOneLineUntilItComes) {
  server.addQueue({"office", "ipp://office.invalid/", "Other Printer", QueueState::Idle, {}});
  auto watched = queues({"office", "later"});
  ::testing::internal::CaptureStderr();
  watched.discover();
  watched.discover();
  server.addQueue({"later", "ipp://later.invalid/", "Other Printer", QueueState::Idle, {}});
  watched.discover();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(watched.names(), (std::vector<std::string>{"later", "office"}));
  EXPECT_EQ(err, lines({"watching queue office (network)", "queue later does not exist (yet); looking again",
                        "watching queue later (network)", "queue later is there"}));
}

TEST_F(DiscoveryOnFakeServer, AServerThatDoesNotAnswerIsOneLineUntilItDoes) {
  auto watched = queues({});
  server.answer(Call::Queues, Outcome::Unreachable);
  ::testing::internal::CaptureStderr();
  watched.discover();
  watched.discover();
  server.answerNormally(Call::Queues);
  watched.discover();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, lines({"the print server does not answer (the test server answers so); looking again",
                        "the print server answers again", "watching queue q (USB)"}));
}

TEST_F(DiscoveryOnFakeServer, TheStopEndsEverySubscription) {
  auto watched = queues({});
  watched.discover();
  // Discovery alone does not subscribe; the tick that follows makes the subscription that stop
  // must end.
  watched.tick(clock.now(), clock.now() + std::chrono::seconds(2));
  ASSERT_EQ(server.subscriptions(), 1);
  // A zero wait still ends every subscription and clears Printing.
  watched.stop(std::chrono::milliseconds(0));
  EXPECT_EQ(server.subscriptions(), 0);
  EXPECT_EQ(key("DRVSPA", "Printing"), "0");
}

// A printer whose status the test sets; counts the questions, which come
// on the watch's question thread. While it is closed a question waits (at
// most a minute, so a watch that waits for it fails instead of hanging).
// Its end opens it and waits for the questions under way.
class FakeAsker final : public bridge::PrinterAsker {
 public:
  // Opens the gate, wakes every waiting question, and returns only when no statusOf call is still
  // inside, so the question thread never touches a destroyed asker.
  ~FakeAsker() override {
    std::unique_lock<std::mutex> lock(mutex_);
    open_ = true;
    opened_.notify_all();
    opened_.wait(lock, [&] { return inside_ == 0; });
  }
  // Counts itself in and records the URI before waking waitForQuestion. It then waits while the
  // gate is closed, at most a minute. It returns code_ as it stands at that moment, so an answer()
  // given during the wait decides the result.
  std::optional<int> statusOf(const std::string& deviceUri) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++inside_;
    uris_.push_back(deviceUri);
    asked_.notify_all();
    opened_.wait_for(lock, std::chrono::minutes(1), [&] { return open_; });
    --inside_;
    // Wakes the destructor, which waits for inside_ to reach zero.
    opened_.notify_all();
    return code_;
  }
  // open = false closes the gate, so later questions wait until an answer with open = true.
  void answer(std::optional<int> code, bool open = true) {
    std::lock_guard<std::mutex> lock(mutex_);
    code_ = code;
    open_ = open;
    opened_.notify_all();
  }
  std::vector<std::string> uris() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return uris_;
  }
  // `number` counts every question asked since the start, not only new ones; false after a minute
  // without enough questions.
  bool waitForQuestion(std::size_t number) {
    std::unique_lock<std::mutex> lock(mutex_);
    return asked_.wait_for(lock, std::chrono::minutes(1), [&] { return uris_.size() >= number; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable asked_;
  std::condition_variable opened_;
  // By default questions return at once with 1.
  std::optional<int> code_ = 1;
  bool open_ = true;
  int inside_ = 0;
  std::vector<std::string> uris_;
};

class WatchAskingThePrinter : public WatchOnFakeServer {
 protected:
  WatchAskingThePrinter() { settings.asker = &asker; }
  // Rounds at the same moment until `done`: the answer of a question comes
  // from its thread. At most a minute of real time.
  bool tickUntil(const std::function<bool()>& done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done() && std::chrono::steady_clock::now() < limit) {
      watch().tick(clock.now());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  std::string msgCode() const { return key("DRVMSG", "msgCode"); }

  FakeAsker asker;
};

TEST_F(WatchAskingThePrinter, ACoverOpenedBetweenJobsShowsAndThePrinterIsNotAskedDuringAJob) {
  tick();
  ASSERT_TRUE(asker.waitForQuestion(1));
  EXPECT_EQ(asker.uris(), std::vector<std::string>{"usb://QZ3317VT"});
  EXPECT_EQ(msgCode(), std::to_string(bridge::kReadyCode));

  // The second question is asked only once the printer poll has passed, and its 40021 comes back
  // on the question thread.
  asker.answer(40021);
  clock.advance(settings.printerPoll);
  ASSERT_TRUE(tickUntil([&] { return msgCode() == "40021"; }));
  EXPECT_EQ(starter.started, std::vector<std::string>{"QZ3317VT_PSM STM"});

  // A job: the backend holds the interface and reports for the printer.
  server.setQueueState("q", QueueState::Processing, {});
  server.putJob("q", job(5, JobState::Processing));
  clock.advance(settings.printerPoll);
  tick();
  // Still two questions: the first round's and the one after the first printer poll. While the job
  // runs, no third question is asked.
  EXPECT_EQ(asker.uris().size(), 2u);
  EXPECT_EQ(msgCode(), std::to_string(bridge::kPrintingCode));

  // The cover was closed meanwhile; the job ends.
  asker.answer(1);
  server.putJob("q", job(5, JobState::Completed));
  server.setQueueState("q", QueueState::Idle, {});
  clock.advance(settings.printerPoll);
  tick();
  ASSERT_TRUE(asker.waitForQuestion(3));
  EXPECT_EQ(msgCode(), std::to_string(bridge::kReadyCode));
}

// The first question hangs on the closed gate. Queue changes must still show in the following
// rounds, and no second question may start while it is open.
TEST_F(WatchAskingThePrinter, APrinterThatDoesNotAnswerHoldsUpNoChangeOfTheQueue) {
  asker.answer(40021, false);
  tick();
  ASSERT_TRUE(asker.waitForQuestion(1));
  // The question hangs; the queue stops meanwhile, and later goes on.
  server.setQueueState("q", QueueState::Stopped, {});
  tick();
  EXPECT_EQ(msgCode(), std::to_string(bridge::kStoppedCode));
  server.setQueueState("q", QueueState::Idle, {});
  clock.advance(settings.printerPoll);
  tick();
  EXPECT_EQ(msgCode(), std::to_string(bridge::kReadyCode));
  EXPECT_EQ(asker.uris().size(), 1u) << "no second question while the first one is under way";

  // The printer answers at last: its cover is open.
  asker.answer(40021);
  EXPECT_TRUE(tickUntil([&] { return msgCode() == "40021"; }));
}

class PushedEvents : public DiscoveryOnFakeServer {
 protected:
  // Set before the watch is built, so the watch takes its events from this source.
  PushedEvents() { settings.events = &events; }
  platform::print::FakePrintEvents events;
};

// With pushed events, ten idle pauses cost the server no request. Another queue's event, which is
// broadcast too, asks nothing either. Only q's event makes the next round, at the same moment,
// fetch the queue and show the jam.
TEST_F(PushedEvents, AnEventReachesMsgCodeAtOnceAndIdleRoundsAskTheServerNothing) {
  server.pushTo(&events);
  server.addQueue({"office", "ipp://office.invalid/", "Other Printer", QueueState::Idle, {}});
  auto watched = queues({"q"});
  watched.discover();
  watched.tick(clock.now(), clock.now() + std::chrono::seconds(2));
  int requests = server.requests();
  for (int i = 0; i < 10; ++i) {
    clock.advance(settings.idlePoll);
    watched.tick(clock.now(), clock.now() + std::chrono::seconds(2));
  }
  EXPECT_EQ(server.requests(), requests);
  // Another queue's event, broadcast to everyone, asks nothing either.
  server.setQueueState("office", QueueState::Stopped, {"media-jam-error"});
  // A zero wait returns what was pushed so far without blocking.
  watched.heard(events.wait(std::chrono::milliseconds(0)), clock.now());
  watched.tick(clock.now(), clock.now() + std::chrono::seconds(2));
  EXPECT_EQ(server.requests(), requests);

  server.setQueueState("q", QueueState::Stopped, {"media-jam-error"});
  auto heard = events.wait(std::chrono::milliseconds(0));
  ASSERT_FALSE(heard.empty());
  watched.heard(heard, clock.now());
  // Due at once, not after the idle pause.
  watched.tick(clock.now(), clock.now() + std::chrono::seconds(2));
  EXPECT_EQ(key("DRVMSG", "msgCode"), jamCode());
}

// The event is taken off the bus and never handed to the watch. The next round misses the jam, and
// the renewal round half a lease later reads the queue and shows it.
TEST_F(PushedEvents, ASignalLostOnTheBusShowsAfterTheNextRenewal) {
  server.pushTo(&events);
  tick();
  server.setQueueState("q", QueueState::Stopped, {"media-jam-error"});
  events.wait(std::chrono::milliseconds(0));  // heard by nobody
  tick();
  ASSERT_NE(key("DRVMSG", "msgCode"), jamCode());
  clock.advance(std::chrono::seconds(kLease / 2));
  tick();
  EXPECT_EQ(key("DRVMSG", "msgCode"), jamCode());
}

struct PollCase {
  const char* name;
  bool notifier;       // the server can push
  bool remote;         // the server is on another machine
  bool busGoesAway;    // after the first round
  const char* logLine;  // empty: none expected
};

class NothingPushes : public PushedEvents, public ::testing::WithParamInterface<PollCase> {};

// In each case the second round, only one active poll later, must show the jam: by polling when
// the server does not push, is on another machine, or has lost its bus. The single subscription
// stays in place in every case.
TEST_P(NothingPushes, TheQueueIsPolledAndTheChangeShows) {
  if (GetParam().notifier) server.pushTo(&events);
  server.setOnThisMachine(!GetParam().remote);
  ::testing::internal::CaptureStderr();
  tick();
  if (GetParam().busGoesAway) events.breakConnection();
  server.setQueueState("q", QueueState::Stopped, {"media-jam-error"});
  tick();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(key("DRVMSG", "msgCode"), jamCode());
  EXPECT_EQ(server.subscriptions(), 1);
  EXPECT_NE(err.find(GetParam().logLine), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NothingPushes,
    ::testing::Values(PollCase{"NoNotifier", false, false, false,
                               "the print server pushes no events for queue q (no D-Bus notifier): it is polled"},
                      PollCase{"RemoteServer", true, true, false, ""},
                      PollCase{"BusGone", true, false, true, "the system bus went away: queue q is polled"}),
    [](const ::testing::TestParamInfo<PollCase>& c) { return std::string(c.param.name); });

}  // namespace

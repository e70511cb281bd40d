// Finding the queues to watch and running their watches.
#include "bridge/watched_queues.h"

#include <algorithm>

namespace bridge {

WatchedQueues::WatchedQueues(std::vector<std::string> names, platform::print::PrintServer& server,
                             RecordedJobs& recorded, const WatchSettings& settings, std::string computerName,
                             BridgeLog& log, ProgramStarter& starter)
    : names_(std::move(names)), server_(server), recorded_(recorded), settings_(settings),
      computerName_(std::move(computerName)), log_(log), starter_(starter) {}

bool WatchedQueues::wanted(const platform::print::QueueAttributes& queue) const {
  // Without names every printer queue of the server is wanted; with names only those, matched
  // exactly.
  if (names_.empty()) return isPrinterQueue(queue);
  return std::find(names_.begin(), names_.end(), queue.name) != names_.end();
}

void WatchedQueues::discover() {
  auto queues = server_.queues();
  // On no answer the queues already watched are kept and nothing is added.
  if (!queues) {
    log_.trouble("server", "the print server does not answer (" + server_.lastError() + "); looking again");
    return;
  }
  // Pairs with the trouble line of the same key "server".
  log_.over("server", "the print server answers again");
  for (const auto& queue : *queues)
    if (wanted(queue) && !watches_.count(queue.name)) add(queue.name, kindOf(queue.deviceUri));
  for (const auto& name : names_)
    if (!watches_.count(name))
      log_.trouble("missing " + name, "queue " + name + " does not exist (yet); looking again");
  // Only when no names were given; named but absent queues are logged above instead.
  if (watches_.empty() && names_.empty())
    log_.trouble("none", "no CUPS queue names the QZ3317VT; looking again");
}

platform::base::SteadyTime WatchedQueues::tick(platform::base::SteadyTime now,
                                               platform::base::SteadyTime latest) {
  platform::base::SteadyTime next = latest;
  for (auto& [name, entry] : watches_) {
    // Each watch's tick returns when it is next due; with latest at now+5s and watches due at
    // now+2s and now+8s, the result is now+2s.
    if (entry.due <= now) entry.due = entry.watch->tick(now);
    next = std::min(next, entry.due);
  }
  return next;
}

void WatchedQueues::heard(const std::vector<platform::print::PrintEvent>& events,
                          platform::base::SteadyTime now) {
  for (const auto& event : events) {
    auto it = watches_.find(event.queue);
    if (it == watches_.end()) continue;  // another queue's event, broadcast to all
    it->second.watch->heard();
    // The min keeps an earlier due, so an event only ever brings a watch forward.
    it->second.due = std::min(it->second.due, now);
  }
}

void WatchedQueues::stop(std::chrono::milliseconds recorderRun) {
  // Every watch stops before any exchange ends.
  for (auto& [name, entry] : watches_) entry.watch->stop();
  for (auto& [kind, exchange] : exchanges_) exchange->end(recorderRun);
}

std::vector<std::string> WatchedQueues::names() const {
  std::vector<std::string> names;
  // The std::map gives the names in sorted order.
  for (const auto& [name, entry] : watches_) names.push_back(name);
  return names;
}

void WatchedQueues::add(const std::string& name, QueueKind kind) {
  log_.note("watching queue " + name + (kind == QueueKind::Local ? " (USB)" : " (network)"));
  log_.over("missing " + name, "queue " + name + " is there");
  log_.over("none", "found a queue of the QZ3317VT");
  // One exchange per kind, made by the first queue of that kind and shared by the later ones
  // through the reference each watch holds.
  auto& exchange = exchanges_[kind];
  if (!exchange) exchange = std::make_unique<KindExchange>(kind, recorded_, computerName_, log_, starter_);
  watches_[name] =
      Entry{std::make_unique<QueueWatch>(name, *exchange, server_, recorded_, settings_, log_, starter_), {}};
}

}  // namespace bridge

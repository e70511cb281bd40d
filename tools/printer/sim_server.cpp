// Serving the simulated USB bus from one poll loop.
#include "tools/printer/sim_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

#include "base/diagnostics.h"
#include "base/files.h"
#include "tools/printer/net_command.h"
#include "tools/printer/request_log.h"

namespace printer {

namespace {

using platform::usb::PipeKind;
using platform::base::UniqueFd;
using platform::usb::sim::Message;
using platform::usb::sim::MessageType;
namespace sim = platform::usb::sim;

// A change of inode, size or modification time counts as a new file, so a rewrite by rename or in
// place is both seen.
bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A scenario beyond this size is no hand-written test file; refusing it
// keeps a reload from stalling the poll loop.
constexpr std::size_t kMaxScenarioBytes = 1 << 20;

// The whole scenario file; nothing, with `error`, when it cannot be read.
// The open never blocks (a FIFO would wait for a writer forever, with the
// stop signals held back), and only a regular file is read.
std::optional<std::string> readFile(const std::filesystem::path& path, std::string& error) {
  using platform::base::ReadFailure;
  // The limit keeps a huge file from being read into memory; readWholeFile reports it as TooLarge.
  auto read = platform::base::readWholeFile(path, {.limit = kMaxScenarioBytes});
  switch (read.failure) {
    // On success the error is cleared, so a stale message from an earlier attempt cannot travel
    // with a good scenario.
    case ReadFailure::None: error.clear(); return std::move(read.bytes);
    case ReadFailure::NotRegular: error = "scenario " + path.string() + " is not a regular file"; break;
    case ReadFailure::TooLarge:
      error = "scenario " + path.string() + " is larger than " + std::to_string(kMaxScenarioBytes) + " bytes";
      break;
    case ReadFailure::Missing:
    case ReadFailure::Unreadable: error = "cannot read scenario " + path.string(); break;
  }
  return std::nullopt;
}

bool hasClass(const DeviceSpec& spec, std::uint8_t cls) {
  return std::find(spec.classes.begin(), spec.classes.end(), cls) != spec.classes.end();
}

}  // namespace

// The TCP server is handed the port file in the bus folder; start removes that file first so only
// a run that listens leaves one.
SimServer::SimServer(std::filesystem::path root, std::optional<std::filesystem::path> scenarioFile)
    : root_(std::move(root)),
      scenarioFile_(std::move(scenarioFile)),
      tcp_(sim::busFolder(root_) / "tcp.port") {}

// Connections are dropped first, closing their descriptors, before the claimed socket path is
// removed; with no claim, start never bound the socket and there is nothing to remove.
SimServer::~SimServer() {
  connections_.clear();
  if (claim_) claim_->removeOwnSocket();
}

// Only called with a scenario file set; parse errors and read errors both arrive in `error`.
std::optional<Scenario> SimServer::readScenario(std::string& error) const {
  auto text = readFile(*scenarioFile_, error);
  if (!text) return std::nullopt;
  return parseScenario(*text, error);
}

// Without a file the default scenario is served and no stat is kept, so reloadIfChanged never
// looks for one.
bool SimServer::loadScenario(std::string& error) {
  if (!scenarioFile_) {
    scenario_ = defaultScenario();
    return true;
  }
  // The stat is taken before the read: a write landing between the two leaves a stored stat older
  // than the file, so the next reload sees a change and reads again.
  struct stat st {};
  if (::stat(scenarioFile_->c_str(), &st) != 0) {
    error = "cannot read scenario " + scenarioFile_->string();
    return false;
  }
  auto parsed = readScenario(error);
  if (!parsed) return false;
  scenario_ = std::move(*parsed);
  scenarioStat_ = st;
  return true;
}

void SimServer::reloadIfChanged() {
  if (!scenarioFile_) return;
  struct stat st {};
  // A file that cannot be stat'ed, e.g. while it is replaced, keeps the current scenario.
  if (::stat(scenarioFile_->c_str(), &st) != 0 || sameFile(st, scenarioStat_)) return;
  // A half-written file is no scenario, and one naming an endpoint that
  // cannot be served is not taken either; the old one stays until the next
  // change.
  scenarioStat_ = st;
  std::string error;
  auto parsed = readScenario(error);
  // The TCP endpoint is switched before the scenario is committed, so a scenario whose endpoint
  // cannot be served changes nothing.
  if (!parsed || !followTcp(parsed->tcp, error)) {
    platform::base::reportProblem(error + " (kept the previous scenario)");
    return;
  }
  scenario_ = std::move(*parsed);
  rebuildDevices();
}

// An unchanged endpoint keeps its listener and open connections; a scenario without "tcp" closes
// the port.
bool SimServer::followTcp(const std::optional<TcpEndpoint>& wanted, std::string& error) {
  if (wanted == tcp_.endpoint()) return true;
  if (!wanted) {
    tcp_.close();
    return true;
  }
  return tcp_.listen(*wanted, error);
}

// Rebuilding replaces every device from the new scenario's specs; a device whose number disappears
// loses its model and job stream.
void SimServer::rebuildDevices() {
  // A job under way goes on across a reload (a test clears a jam by
  // rewriting the scenario while the job waits).
  // The page counter counts on, as a printer's does.
  std::map<int, JobStream> jobs;
  std::map<int, PrinterModel> models;
  for (auto& [number, device] : devices_) {
    jobs.emplace(number, std::move(device.jobs));
    models.emplace(number, std::move(device.model));
  }
  devices_.clear();
  for (const auto& spec : scenario_.devices) {
    PrinterModel model(scenario_, spec);
    // Only a device with the same number as before carries its page count over.
    if (auto before = models.find(spec.number); before != models.end()) {
      model.carryPagesFrom(before->second);
    }
    auto kept = jobs.find(spec.number);
    devices_.emplace(spec.number,
                     Device{spec, std::move(model), spec.unplugged, {},
                            kept != jobs.end() ? std::move(kept->second)
                                               : JobStream(sim::busFolder(root_))});
  }
  // Opened connections whose device is gone, unplugged or without their class any more are closed;
  // unopened ones stay, as they hold no device.
  std::vector<std::uint64_t> stale;
  for (const auto& [id, connection] : connections_) {
    if (!connection.opened) continue;
    Device* device = findDevice(connection.device);
    if (device == nullptr || !present(*device) || !hasClass(device->spec, connection.cls)) {
      stale.push_back(id);
    }
  }
  for (auto id : stale) closeConnection(id);
}

bool SimServer::start(std::string& error) {
  if (!loadScenario(error)) return false;
  // Devices exist before any connection can arrive, so the first List already sees them.
  rebuildDevices();
  std::error_code ec;
  std::filesystem::create_directories(sim::busFolder(root_), ec);
  if (ec) {
    error = "cannot make " + sim::busFolder(root_).string() + ": " + ec.message();
    return false;
  }
  // A root has one printer: a second one would take the socket over and
  // wipe the first one's log.
  claim_ = BusClaim::acquire(sim::busFolder(root_), error);
  if (!claim_) return false;
  // Each run starts a fresh request log, and only a listening run has a
  // port file.
  std::filesystem::remove(sim::requestLogPath(root_), ec);
  std::filesystem::remove(sim::busFolder(root_) / "tcp.port", ec);
  // A scenario with a TCP endpoint that cannot be served stops the start, unlike a reload, which
  // keeps the old scenario.
  if (scenario_.tcp && !tcp_.listen(*scenario_.tcp, error)) return false;
  socketPath_ = sim::busSocketPath(root_);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs room for the path and its terminating zero, hence >= rather than >.
  if (socketPath_.string().size() >= sizeof address.sun_path) {
    error = "socket path too long for a Unix socket: " + socketPath_.string();
    return false;
  }
  std::strcpy(address.sun_path, socketPath_.c_str());
  ::unlink(socketPath_.c_str());
  // SOCK_SEQPACKET keeps each message's boundaries, so one receive gets one whole bus message.
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!fd.valid() ||
      ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), 64) != 0) {
    error = "cannot serve " + socketPath_.string() + ": " + std::strerror(errno);
    return false;
  }
  listener_ = std::move(fd);
  // Registering the socket with the claim lets the destructor remove it.
  claim_->ownSocket(socketPath_);
  return true;
}

void SimServer::run(int stopFd) {
  while (true) {
    // The poll set is rebuilt every pass because connections come and go: slot 0 is the stop
    // descriptor, slot 1 the listener, then one slot per connection in the order of `ids`, then
    // the TCP descriptors from tcpFirst on.
    std::vector<pollfd> fds{{stopFd, POLLIN, 0}, {listener_.get(), POLLIN, 0}};
    std::vector<std::uint64_t> ids;
    for (const auto& [id, connection] : connections_) {
      fds.push_back({connection.fd.get(), POLLIN, 0});
      ids.push_back(id);
    }
    std::size_t tcpFirst = fds.size();
    // While stalled, the TCP sockets are not polled for input, so nothing is read from them.
    tcp_.addPollFds(fds, !scenario_.stalled);
    int ready = ::poll(fds.data(), fds.size(), pollTimeout());
    // A signal interrupting poll only starts another pass; any other poll failure ends the loop.
    if (ready < 0 && errno != EINTR) return;
    // The stop descriptor is checked before any other work, so a stop is never delayed by pending
    // requests.
    if (ready > 0 && fds[0].revents != 0) return;
    if (ready > 0 && fds[1].revents != 0) accept();
    for (std::size_t i = 0; ready > 0 && i < ids.size(); ++i) {
      // An earlier message in this pass may have closed this connection, e.g. an unplug erasing
      // all of a device's connections, so it is looked up again.
      if (fds[i + 2].revents == 0 || !connections_.contains(ids[i])) continue;
      Message message;
      // A zero wait only takes a message already there; TimedOut means none was complete yet.
      auto status =
          sim::receiveMessage(connections_.at(ids[i]).fd.get(), std::chrono::milliseconds(0), message);
      if (status == sim::ReceiveStatus::TimedOut) continue;
      // A peer that closed, or a message handle refuses, ends the connection.
      if (status == sim::ReceiveStatus::Closed || !handle(ids[i], message)) closeConnection(ids[i]);
    }
    if (ready > 0) {
      auto tcpFds = std::span<const pollfd>(fds).subspan(tcpFirst);
      for (const auto& command : tcp_.handleEvents(tcpFds)) answerNetCommand(command);
    }
    // Delayed TCP replies and USB reads are served on every pass, including passes woken only by
    // the timeout.
    tcp_.sendDue();
    serveReads();
  }
}

void SimServer::answerNetCommand(const TcpServer::Command& command) {
  // The scenario is reloaded first, so the command is answered under the current file.
  reloadIfChanged();
  // A printer that takes no data never got the command.
  if (scenario_.stalled) return;
  // Every command that reaches the device is logged, including raw bytes without the prefix that
  // get no answer.
  appendRequestLog(sim::requestLogPath(root_), command.bytes);
  std::string_view body = command.bytes;
  // Raw bytes on the port are no setup command; the device ignores them.
  if (!body.starts_with(kNetPrefix)) return;
  body.remove_prefix(kNetPrefix.size());
  // Only device 1 answers on the TCP port; without it every command goes unanswered.
  Device* device = findDevice(1);
  bool closeAfter = scenario_.behaviour("tcp").closeAfterReply;
  // A complete set command at the start of the body sets the addresses and, as on USB, gets no
  // reply.
  if (device == nullptr || device->model.takeSetIp(body)) {
    if (closeAfter) tcp_.drop(command.connection);
    return;
  }
  Answer answer = device->model.answerImaging(body, scenario_);
  // A device that goes away mid-exchange drops the connection.
  if (answer.unplug) {
    tcp_.drop(command.connection);
    return;
  }
  // Either the word's own behaviour or the "tcp" behaviour can suppress the reply.
  if (answer.noReply || scenario_.behaviour("tcp").noReply) {
    if (closeAfter) tcp_.drop(command.connection);
    return;
  }
  // One stream: other replies and the reply follow each other.
  std::string bytes;
  // The leading replies and the reply are sent as one piece with one delay, since a TCP stream
  // keeps no boundaries between them.
  for (const auto& other : answer.leading) bytes += other;
  tcp_.reply(command.connection, bytes + answer.reply, Clock::now() + answer.delay, closeAfter);
}

void SimServer::accept() {
  // Non-blocking, so that a client that stops reading its replies costs its
  // own connection (a send that would block fails) instead of freezing the
  // poll loop, and with it every other client and the stop signals.
  int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  Connection connection;
  connection.fd.reset(fd);
  connections_.emplace(nextId_++, std::move(connection));
}

// Before every message the scenario is reloaded if changed; the rebuild this triggers may close
// this very connection, which then is left alone.
bool SimServer::handle(std::uint64_t id, const Message& message) {
  reloadIfChanged();
  if (!connections_.contains(id)) return true;
  Connection& connection = connections_.at(id);
  // An unopened connection may list once, after which it is closed, or open; any other first
  // message closes it.
  if (!connection.opened) {
    if (message.type == MessageType::List) {
      sim::sendMessage(connection.fd.get(),
                       {MessageType::ListReply, 0, 0,
                        listReply(static_cast<std::uint8_t>(message.a))});
      // Returning false after the list reply makes run close the connection, so each list uses a
      // connection of its own.
      return false;
    }
    return message.type == MessageType::Open && handleOpen(connection, message);
  }
  switch (message.type) {
    case MessageType::Write:
      return handleWrite(connection, message);
    case MessageType::Read:
      // A read is only taken on a read pipe and only one at a time; a second read before the first
      // is answered closes the connection.
      if (connection.kind != PipeKind::ReadPipe || connection.pending) return false;
      connection.pending = PendingRead{message.a, message.b};
      return true;
    case MessageType::Cancel:
      return handleCancel(id, message);
    default:
      return false;
  }
}

// devices_ is ordered by number, so the entries come in device order; unplugged devices and
// devices lacking the class are left out.
std::string SimServer::listReply(std::uint8_t cls) const {
  std::vector<platform::usb::DeviceEntry> entries;
  for (const auto& [number, device] : devices_) {
    if (!present(device) || !hasClass(device.spec, cls)) continue;
    entries.push_back({device.spec.hardwareIds, interfacePath(device.spec, cls)});
  }
  return sim::encodeEntries(entries);
}

// The pipe name must equal a present device's interface path; a suffix class, if given, must match
// that path's class and the access must fit the pipe kind.
bool SimServer::handleOpen(Connection& connection, const Message& message) {
  auto name = platform::usb::parsePipeName(message.payload);
  auto access = static_cast<platform::usb::Access>(message.a);
  for (auto& [number, device] : devices_) {
    if (!present(device)) continue;
    for (std::uint8_t cls : device.spec.classes) {
      if (interfacePath(device.spec, cls) != name.devicePath) continue;
      bool fits = (!name.suffixClass || static_cast<std::uint8_t>(*name.suffixClass) == cls) &&
                  platform::usb::accessFitsPipe(name.kind, access);
      // A matching path with a wrong suffix or access stops checking this device's classes and, if
      // no other device matches, ends in the failure reply.
      if (!fits) break;
      connection.opened = true;
      connection.device = number;
      connection.cls = cls;
      connection.kind = name.kind;
      return sim::sendMessage(connection.fd.get(), {MessageType::OpenReply, 1, 0, {}});
    }
  }
  // A failed open is answered and then the connection is closed.
  sim::sendMessage(connection.fd.get(), {MessageType::OpenReply, 0, 0, {}});
  return false;
}

bool SimServer::handleWrite(Connection& connection, const Message& message) {
  InterfaceState* state = interfaceOf(connection);
  // interfaceOf returns non-null only when the device exists, so the findDevice below cannot yield
  // null.
  if (connection.kind != PipeKind::WritePipe || state == nullptr) return false;
  // The write stays unanswered: the writer waits until its own limit.
  if (scenario_.stalled) return true;
  std::size_t taken = message.payload.size();
  // A short write takes only the first bytes; WriteReply reports how many, so the writer must send
  // the rest again. Example: short-write 64 and a 200-byte write: 64 are taken and reported.
  if (scenario_.shortWrite > 0) taken = std::min(taken, scenario_.shortWrite);
  bool printing =
      connection.cls == static_cast<std::uint8_t>(platform::usb::InterfaceClass::Printing);
  Device& writer = *findDevice(connection.device);
  // While a job fault stops data, bytes the job stream calls job data are refused whole and
  // reported as 0 taken.
  if (printing && !writer.model.takesJobData(scenario_) &&
      writer.jobs.isJobData(message.payload)) {
    taken = 0;
  }
  state->request.append(message.payload, 0, taken);
  if (printing) {
    // The job stream consumes what it recognises from the request buffer; each statement it
    // returns is logged.
    for (const auto& statement : writer.jobs.take(state->request, writer.model, scenario_)) {
      appendRequestLog(sim::requestLogPath(root_), statement);
    }
  }
  if (connection.cls == static_cast<std::uint8_t>(platform::usb::InterfaceClass::Imaging)) {
    Device& device = *findDevice(connection.device);
    // Every complete set command at the front of the buffer is applied, logged and removed; what
    // stays waits for a read and is answered then.
    while (auto length = device.model.takeSetIp(state->request)) {
      appendRequestLog(sim::requestLogPath(root_), state->request.substr(0, *length));
      state->request.erase(0, *length);
    }
  }
  return sim::sendMessage(connection.fd.get(),
                          {MessageType::WriteReply, static_cast<std::uint32_t>(taken), 0, {}});
}

// Only a cancel for the pending read's serial drops that read and the chunks queued for this
// connection; every cancel is confirmed with its serial.
bool SimServer::handleCancel(std::uint64_t id, const Message& message) {
  Connection& connection = connections_.at(id);
  if (connection.pending && connection.pending->serial == message.a) {
    connection.pending.reset();
    if (InterfaceState* state = interfaceOf(connection)) {
      std::erase_if(state->queue, [id](const Chunk& chunk) { return chunk.owner == id; });
    }
  }
  return sim::sendMessage(connection.fd.get(), {MessageType::CancelReply, message.a, 0, {}});
}

// The waiting ids are collected first because serving one read can erase connections, e.g. through
// an unplug, while the map is walked.
void SimServer::serveReads() {
  std::vector<std::uint64_t> waiting;
  for (const auto& [id, connection] : connections_) {
    if (connection.pending) waiting.push_back(id);
  }
  for (auto id : waiting) {
    if (connections_.contains(id)) serveRead(id);
  }
}

void SimServer::serveRead(std::uint64_t id) {
  Connection& connection = connections_.at(id);
  Device* device = findDevice(connection.device);
  InterfaceState* state = interfaceOf(connection);
  if (device == nullptr || state == nullptr) return;
  // Written bytes are answered only when a read arrives, so everything written before that read
  // forms one request.
  if (!state->request.empty()) {
    answerRequest(id, *device, *state, id);
    // Answering may unplug the device and so erase this connection.
    if (!connections_.contains(id)) return;
  }
  if (state->queue.empty()) return;
  Chunk& front = state->queue.front();
  // A chunk queued for another connection, or whose delay has not passed, waits; pollTimeout wakes
  // the loop when it becomes due.
  if ((front.owner != 0 && front.owner != id) || front.availableAt > Clock::now()) return;
  PendingRead read = *connection.pending;
  connection.pending.reset();
  // Example: a 600-byte reply and a 512-byte read send 512 bytes and leave the remaining 88 at the
  // front for the next read.
  std::string bytes = front.bytes.substr(0, read.size);
  // A bulk stream: what does not fit into this read is the start of the next.
  if (front.bytes.size() > read.size) {
    front.bytes.erase(0, read.size);
  } else {
    state->queue.pop_front();
  }
  // The reply is taken: its tail and what it holds back are now for
  // whichever read comes.
  for (auto& chunk : state->queue) {
    if (chunk.owner == id) chunk.owner = 0;
  }
  if (!sim::sendMessage(connection.fd.get(), {MessageType::ReadReply, read.serial, 0, bytes})) {
    closeConnection(id);
  }
}

void SimServer::answerRequest(std::uint64_t id, Device& device, InterfaceState& state,
                              std::uint64_t owner) {
  // The buffer is emptied up front, so the request is answered exactly once even if answering
  // unplugs the device.
  std::string request = std::exchange(state.request, {});
  bool printing =
      connections_.at(id).cls == static_cast<std::uint8_t>(platform::usb::InterfaceClass::Printing);
  Answer answer = printing ? device.model.answerPrinting(request, scenario_)
                           : device.model.answerImaging(request, scenario_);
  for (auto word : splitWords(request)) {
    appendRequestLog(sim::requestLogPath(root_), word);
    // Each word is logged on its own; a "CancelJob?" word on the printing interface also cancels
    // the job stream.
    if (printing && word == "CancelJob?") device.jobs.cancel();
  }
  if (answer.unplug) {
    // unplug erases this device's opened connections, including the caller's, which is why callers
    // check afterwards whether their connection still exists.
    unplug(device.spec.number);
    return;
  }
  // With no reply the request is still consumed and logged, and the read stays pending.
  if (answer.noReply) return;
  auto due = Clock::now() + answer.delay;
  // Each other reply is a chunk of its own, taken by one read.
  for (const auto& other : answer.leading) state.queue.push_back({other, due, owner});
  state.queue.push_back({answer.reply, due, owner});
  for (std::size_t i = 0; i < answer.extraChunks; ++i) {
    state.queue.push_back({scenario_.extraChunk, due, owner});
  }
}

void SimServer::closeConnection(std::uint64_t id) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  // What was written and never read for is still a request the printer
  // received: it is answered into the interface's queue for any later read.
  if (it->second.opened && it->second.kind == PipeKind::WritePipe) {
    Device* device = findDevice(it->second.device);
    InterfaceState* state = interfaceOf(it->second);
    if (device != nullptr && state != nullptr && !state->request.empty()) {
      answerRequest(id, *device, *state, 0);
      // Answering may have unplugged the device, which erases this connection too.
      it = connections_.find(id);
      if (it == connections_.end()) return;
    }
  }
  // Chunks still reserved for this connection are dropped; unowned chunks stay for other readers.
  if (InterfaceState* state = it->second.opened ? interfaceOf(it->second) : nullptr) {
    std::erase_if(state->queue, [id](const Chunk& chunk) { return chunk.owner == id; });
  }
  connections_.erase(it);
}

void SimServer::unplug(int deviceNumber) {
  Device* device = findDevice(deviceNumber);
  if (device == nullptr) return;
  // The device stays in devices_, marked unplugged, until the next reload rebuilds it; its queued
  // chunks and unanswered requests are discarded.
  device->unplugged = true;
  device->interfaces.clear();
  // Only opened connections belong to a device; erasing them closes their descriptors, so their
  // clients see the device go.
  std::erase_if(connections_, [deviceNumber](const auto& item) {
    return item.second.opened && item.second.device == deviceNumber;
  });
}

// Only pending reads whose interface queue has a chunk matter; the earliest of their front chunks
// and the next TCP reply sets the wake-up.
int SimServer::pollTimeout() const {
  std::optional<Clock::time_point> next;
  for (const auto& [id, connection] : connections_) {
    if (!connection.pending) continue;
    auto device = devices_.find(connection.device);
    if (device == devices_.end()) continue;
    auto state = device->second.interfaces.find(connection.cls);
    if (state == device->second.interfaces.end() || state->second.queue.empty()) continue;
    auto due = state->second.queue.front().availableAt;
    if (!next || due < *next) next = due;
  }
  auto tcpDue = tcp_.nextDue();
  if (tcpDue && (!next || *tcpDue < *next)) next = tcpDue;
  // With nothing due, poll waits with no time limit for the next event.
  if (!next) return -1;
  // Rounding up keeps poll from waking just before the due time: 2.3 ms left gives 3, and a time
  // already past gives 0.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

SimServer::Device* SimServer::findDevice(int number) {
  auto it = devices_.find(number);
  return it == devices_.end() ? nullptr : &it->second;
}

bool SimServer::present(const Device& device) const {
  // A device is absent when it is unplugged itself or when the whole scenario is unplugged.
  return !device.unplugged && !scenario_.unplugged;
}

SimServer::InterfaceState* SimServer::interfaceOf(const Connection& connection) {
  Device* device = findDevice(connection.device);
  if (device == nullptr) return nullptr;
  // operator[] makes the interface state on first use, so this returns null only when the device
  // is missing.
  return &device->interfaces[connection.cls];
}

}  // namespace printer

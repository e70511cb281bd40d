// Scripted and silent TCP peers on loopback.
#include "tests/support/loopback_peer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

namespace testing_support {

namespace {

sockaddr_in socketAddress(std::uint32_t address, std::uint16_t port) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  where.sin_addr.s_addr = htonl(address);
  return where;
}

// A listening socket on `address`:`port`; -1 with a test failure.
int listenOn(std::uint32_t address, std::uint16_t port, int backlog) {
  // SO_REUSEADDR lets a test bind an address:port again while connections of an earlier test on it
  // are still closing.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in where = socketAddress(address, port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
      ::listen(fd, backlog) != 0) {
    ADD_FAILURE() << "cannot listen on " << dottedAddress(address) << ":" << port;
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether `bytes` hold a whole setup command of the network framing.
bool commandComplete(const std::string& bytes) {
  // A set command is taken as whole by its length alone (23 bytes), not by a terminator; any other
  // command is whole once it starts with "NET.", is longer than 4 bytes and ends in ';', so
  // "NET.X;" is whole and "NET.X" is not.
  if (bytes.starts_with("NET.SetIP=")) return bytes.size() >= 23;
  return bytes.size() > 4 && bytes.starts_with("NET.") && bytes.back() == ';';
}

}  // namespace

// Tries up to 20 random addresses; a successful probe bind only shows the port was free at that
// moment.
std::uint32_t freeLoopbackAddress(std::uint16_t port) {
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<std::uint32_t> part(1, 254);
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::uint32_t address = 0x7F000000u | part(random) << 16 | part(random) << 8 | part(random);
    int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where = socketAddress(address, port);
    bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    ::close(probe);
    if (free) return address;
  }
  ADD_FAILURE() << "no free loopback address for port " << port;
  return 0x7F000001;
}

std::string dottedAddress(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
         std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

// If listening fails, `listener_` stays -1 and serve returns at once; the thread starts last, so
// every field it reads is already set.
ScriptedPeer::ScriptedPeer(std::uint32_t address, std::uint16_t port,
                           std::vector<std::vector<Segment>> scripts, bool closeAfter)
    : closeAfter_(closeAfter), scripts_(scripts.begin(), scripts.end()) {
  listener_ = listenOn(address, port, 8);
  if (::pipe2(wake_, O_CLOEXEC) != 0 || ::pipe2(release_, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
  thread_ = std::thread([this] { serve(); });
}

ScriptedPeer::~ScriptedPeer() {
  char stop = 's';
  // The stop byte is never read, so `wake_[0]` stays readable and every later poll in the thread
  // sees it, whichever wait the thread is in.
  if (::write(wake_[1], &stop, 1) != 1) ADD_FAILURE() << "cannot stop the peer";
  thread_.join();
  // Descriptors are closed only after the join, so the thread never touches a closed one.
  for (int fd : {listener_, wake_[0], wake_[1], release_[0], release_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

std::vector<std::string> ScriptedPeer::received() const {
  // Locked because the serving thread appends to `received_` while the test reads it.
  std::lock_guard lock(mutex_);
  return received_;
}

void ScriptedPeer::release() {
  char go = 'g';
  // Bytes written before a held segment is reached wait in the pipe, so an early release lets the
  // next held segment out at once.
  if (::write(release_[1], &go, 1) != 1) ADD_FAILURE() << "cannot release the peer";
}

void ScriptedPeer::serve() {
  // Connections are served one at a time; others wait in the backlog of 8 until the current one
  // ends.
  while (listener_ >= 0) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0) return;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    serveOne(fd);
    ::close(fd);
  }
}

// Reads the command, plays the next script, then waits for the client's
// close (or the stop) while dropping whatever else arrives. A connection
// closed before its command (a probe) takes no script.
void ScriptedPeer::serveOne(int fd) {
  std::string command;
  // Returns false on stop, poll error, recv error or the client's close (recv returns 0); a
  // timeout of -1 waits without limit.
  auto readSome = [&](int timeout) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, timeout) <= 0 || fds[1].revents != 0) return false;
    char block[512];
    ssize_t got = ::recv(fd, block, sizeof block, 0);
    if (got <= 0) return false;
    command.append(block, static_cast<std::size_t>(got));
    return true;
  };
  while (!commandComplete(command)) {
    if (!readSome(-1)) break;
  }
  // A connection that ends before a whole command is a probe: nothing is recorded and no script is
  // used.
  if (!commandComplete(command)) return;
  {
    std::lock_guard lock(mutex_);
    // Records everything read so far, which can include bytes past the command if they came in the
    // same recv.
    received_.push_back(command);
  }
  if (!scripts_.empty()) {
    std::vector<Segment> script = std::move(scripts_.front());
    scripts_.pop_front();
    for (const auto& segment : script) {
      pollfd stop{wake_[0], POLLIN, 0};
      // The pause is waited out as a poll on the stop pipe; a nonzero result (stop or error) drops
      // the rest of the script.
      if (::poll(&stop, 1, static_cast<int>(segment.pause.count())) != 0) return;
      if (segment.held) {
        pollfd fds[2] = {{release_[0], POLLIN, 0}, {wake_[0], POLLIN, 0}};
        char go;
        // A held segment waits for one release byte, consuming it, or ends the connection on stop.
        if (::poll(fds, 2, -1) <= 0 || fds[1].revents != 0 || ::read(release_[0], &go, 1) != 1) return;
      }
      ::send(fd, segment.bytes.data(), segment.bytes.size(), MSG_NOSIGNAL);
    }
    // Returning here lets serve close the connection; with no script left the peer falls through
    // to draining instead.
    if (closeAfter_) return;
  }
  while (readSome(-1)) {
  }
}

SilentPeer::SilentPeer(std::uint32_t address, std::uint16_t port) {
  // Backlog 0 keeps the accept queue as short as the kernel allows; nothing ever accepts from it.
  listener_ = listenOn(address, port, 0);
  sockaddr_in where = socketAddress(address, port);
  socklen_t size = sizeof where;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &size);
  // Reads back the bound port, so a port of 0 yields the one the kernel chose.
  port_ = ntohs(where.sin_port);
  // Connections nobody accepts fill the queue; once one of them stays
  // unanswered, so will every later attempt.
  for (int filler = 0; filler < 64; ++filler) {
    // Each filler connects without blocking and stays open for the peer's life, so it keeps its
    // place in the queue.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    fillers_.push_back(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0) continue;
    pollfd answered{fd, POLLOUT, 0};
    // An attempt not answered within 200 ms means the queue is full; the constructor stops there
    // and later attempts hang the same way.
    if (::poll(&answered, 1, 200) == 0) return;
  }
  // Reached only when all 64 attempts were answered.
  ADD_FAILURE() << "the queue of " << dottedAddress(address) << ":" << port_ << " never filled";
}

SilentPeer::~SilentPeer() {
  for (int fd : fillers_) ::close(fd);
  if (listener_ >= 0) ::close(listener_);
}

}  // namespace testing_support

// TCP connections over IPv4 sockets.
#include "socket_connector.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

#include "base/unique_fd.h"
#include "errno_status.h"
#include "net/loopback_rule.h"

namespace platform::net {

namespace {

using Clock = std::chrono::steady_clock;

// Opens IPv4 TCP connections for SocketConnector and moves bytes over them. connect checks the
// loopback-only rule, makes a socket and connects it without blocking through connectWithin and
// waitFor. It then switches the socket back to blocking with the send limit as SO_SNDTIMEO and
// wraps the descriptor in a SocketConnection. Sends loop until every byte is out; each receive
// polls for its own limit, then reads without blocking. Errno values become a NetStatus through
// statusFromErrno, and the UniqueFd closes the socket on every early return.
timeval toTimeval(std::chrono::milliseconds limit) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>(limit.count() % 1000 * 1000);
  return tv;
}

// Waits until `events` are signalled on `fd` or `limit` has passed; a
// signal that interrupts the wait does not lengthen it. The revents, 0
// when the limit passed, or -1 with errno on failure.
int waitFor(int fd, short events, std::chrono::milliseconds limit) {
  // The deadline is fixed once, so a poll interrupted by a signal resumes with only the time that
  // is left.
  auto deadline = Clock::now() + limit;
  for (;;) {
    // Rounded up, so 0.4 ms left waits 1 ms rather than 0; once the deadline has passed, the
    // negative rest becomes a 0 ms poll that only looks.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{fd, events, 0};
    int rc = ::poll(&entry, 1, static_cast<int>(std::max<long long>(0, left.count())));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return rc;
    return entry.revents;
  }
}

bool setBlocking(int fd, bool blocking) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

// A non-blocking connect that waits at most `limit` for its outcome.
NetStatus connectWithin(int fd, const sockaddr_in& address, std::chrono::milliseconds limit) {
  if (!setBlocking(fd, false)) return statusFromErrno(errno);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return NetStatus::Ok;
  }
  // An interrupted connect goes on by itself, so EINTR is waited for like EINPROGRESS.
  if (errno != EINPROGRESS && errno != EINTR) return statusFromErrno(errno);
  int events = waitFor(fd, POLLOUT, limit);
  if (events < 0) return statusFromErrno(errno);
  if (events == 0) return NetStatus::TimedOut;
  int error = 0;
  // Writability only says that the attempt has ended; SO_ERROR holds its outcome, such as a
  // refusal.
  socklen_t size = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) < 0) return statusFromErrno(errno);
  return statusFromErrno(error);
}

class SocketConnection final : public Connection {
 public:
  explicit SocketConnection(base::UniqueFd fd) : fd_(std::move(fd)) {}

  TransferResult send(std::span<const std::uint8_t> data) override {
    std::size_t sent = 0;
    while (sent < data.size()) {
      // MSG_NOSIGNAL: a closed peer is a result, not a SIGPIPE.
      ssize_t n = ::send(fd_.get(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      // The bytes already sent are reported with the failure, e.g. when one call runs past the
      // SO_SNDTIMEO limit.
      if (n < 0) return {statusFromErrno(errno), sent};
      sent += static_cast<std::size_t>(n);
    }
    return {NetStatus::Ok, sent};
  }

  TransferResult receive(std::span<std::uint8_t> buffer, std::chrono::milliseconds limit) override {
    int events = waitFor(fd_.get(), POLLIN, limit);
    if (events < 0) return {statusFromErrno(errno), 0};
    if (events == 0) return {NetStatus::TimedOut, 0};
    for (;;) {
      // The socket is blocking after connect and poll may have reported an error or hang-up rather
      // than data, so recv must not wait.
      ssize_t n = ::recv(fd_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return {statusFromErrno(errno), 0};
      // Zero bytes from a ready socket is the peer's orderly close.
      if (n == 0) return {NetStatus::Closed, 0};
      return {NetStatus::Ok, static_cast<std::size_t>(n)};
    }
  }

 private:
  base::UniqueFd fd_;
};

}  // namespace

ConnectResult SocketConnector::connect(const Endpoint& peer, const TcpLimits& limits) {
  // Refused before any socket exists, so a forbidden address uses no descriptor and sends nothing.
  if (!ruleAllows(peer.address)) {
    reportRefusedByRule(peer);
    return {NetStatus::Refused, nullptr};
  }
  base::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!fd.valid()) return {NetStatus::NoSocket, nullptr};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(peer.port);
  address.sin_addr.s_addr = htonl(peer.address.value);
  NetStatus connected = connectWithin(fd.get(), address, limits.connect);
  if (connected != NetStatus::Ok) return {connected, nullptr};
  // Sends block again, bounded by the send limit.
  timeval sendLimit = toTimeval(limits.send);
  // toTimeval splits the limit into seconds and microseconds: 2500 ms becomes 2 s and 500000 µs; a
  // failure of either call drops the connected socket.
  if (!setBlocking(fd.get(), true) ||
      ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit) < 0) {
    return {statusFromErrno(errno), nullptr};
  }
  return {NetStatus::Ok, std::make_unique<SocketConnection>(std::move(fd))};
}

}  // namespace platform::net

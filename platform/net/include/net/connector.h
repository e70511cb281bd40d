// TCP connections over IPv4 and the connector that opens them.
//
// connector() is the process's connector: the socket connector, which
// obeys the loopback-only rule (net/loopback_rule.h), unless a test has
// installed one of its own with setConnector(). Every result carries one
// NetStatus; errno values are mapped to it in one place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "net/ipv4.h"

namespace platform::net {

enum class NetStatus {
  Ok,
  Refused,      // nobody listens, or the loopback-only rule forbids the address
  TimedOut,     // a connect, send or receive limit ran out
  Unreachable,  // no route to the address, or an address no connection can go to
  Closed,       // the peer closed or reset the connection
  NoSocket,     // no socket could be made (descriptor limit, no memory): nothing was tried
  Failed,       // any other failure (bad descriptor, ...)
};

struct TransferResult {
  NetStatus status = NetStatus::Failed;
  std::size_t bytes = 0;  // bytes sent or received, also on failure
};

// One open connection; the destructor closes it.
class Connection {
 public:
  virtual ~Connection() = default;
  // Sends every byte of `data`, in as many calls as the system needs, each
  // bounded by the send limit. Ok only when all bytes went out.
  virtual TransferResult send(std::span<const std::uint8_t> data) = 0;
  // One receive of up to buffer.size() bytes that waits at most `limit`
  // for the first of them (zero: takes only what is there). Ok with at
  // least one byte, as many as had arrived; Closed when the peer closed
  // the connection; TimedOut when nothing came within the limit. A caller
  // that needs a whole reply calls it again with what is left of its own
  // limit.
  virtual TransferResult receive(std::span<std::uint8_t> buffer,
                                 std::chrono::milliseconds limit) = 0;
};

struct TcpLimits {
  std::chrono::milliseconds connect;  // the connection attempt
  std::chrono::milliseconds send;     // each send call
};

struct ConnectResult {
  NetStatus status = NetStatus::Failed;
  std::unique_ptr<Connection> connection;  // set exactly when status is Ok
};

class Connector {
 public:
  virtual ~Connector() = default;
  // Opens a TCP connection to `peer`, waiting at most `limits.connect`
  // for the peer to answer (TimedOut after it: a silent address costs no
  // more). On success the connection's sends are bounded by `limits.send`.
  // NoSocket when no socket could be made, before any attempt.
  virtual ConnectResult connect(const Endpoint& peer, const TcpLimits& limits) = 0;
};

// The connector of this process.
Connector& connector();

// Replaces the connector for the rest of the process; nullptr restores the
// socket connector. The caller keeps the connector alive while it is set.
void setConnector(Connector* replacement);

}  // namespace platform::net

// The connector over the system's sockets, with the loopback-only rule.
#pragma once

#include "net/connector.h"

namespace platform::net {

class SocketConnector final : public Connector {
 public:
  // Refuses a forbidden address before any socket exists, then connects
  // without blocking and waits for the outcome at most the connect limit;
  // the send limit becomes a socket option, and each receive waits with
  // poll for at most its own limit.
  ConnectResult connect(const Endpoint& peer, const TcpLimits& limits) override;
};

}  // namespace platform::net

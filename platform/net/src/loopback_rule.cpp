// The loopback-only rule, read from QZ3317VT_NET at every attempt.
#include "net/loopback_rule.h"

#include <cstdlib>

#include "base/diagnostics.h"

namespace platform::net {

bool loopbackOnly() {
  const char* setting = std::getenv("QZ3317VT_NET");
  return setting != nullptr && *setting != '\0';
}

bool ruleAllows(Ipv4Address address) { return !loopbackOnly() || isLoopback(address); }

void reportRefusedByRule(const Endpoint& peer) {
  base::reportProblem("loopback-only: refused " + toString(peer) + ", nothing sent");
}

}  // namespace platform::net

// The events a CUPS server on this machine pushes over the system bus
// (its D-Bus notifier) for the subscriptions made with Delivery::Push.
//
// The notifier broadcasts every push subscription's events to everyone on
// the bus, so a listener hears other users' subscriptions too: each event
// names its queue, and only says that the queue or one of its jobs
// changed. What changed is read from the server; a forged signal costs a
// read and nothing else. No call throws.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace platform::print {

// An event of the queue or of one of its jobs: any job on the queue moves
// its status, so the queue is all a listener needs to tell.
struct PrintEvent {
  std::string queue;  // the printer-name the event carries
};

class PrintEvents {
 public:
  virtual ~PrintEvents() = default;
  // The events heard since the last call, waiting up to `limit` for the
  // first one when none is there yet.
  virtual std::vector<PrintEvent> wait(std::chrono::milliseconds limit) = 0;
  // False once the bus connection broke: push subscriptions then go
  // unheard, and their owners go back to pulling.
  virtual bool listening() const = 0;
};

// The system bus (DBUS_SYSTEM_BUS_ADDRESS, else the standard socket);
// nullptr, with the reason in `error`, when no system bus runs.
std::unique_ptr<PrintEvents> listenToSystemBus(std::string& error);

}  // namespace platform::print

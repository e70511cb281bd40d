// Print events for tests: what a test (or the in-memory print server's
// push subscriptions) hears is handed out by the next wait(), which never
// blocks; breakConnection() plays a bus that went away.
#pragma once

#include "print/print_events.h"

namespace platform::print {

class FakePrintEvents final : public PrintEvents {
 public:
  void hear(PrintEvent event);
  void breakConnection() { listening_ = false; }

  std::vector<PrintEvent> wait(std::chrono::milliseconds limit) override;
  bool listening() const override { return listening_; }

 private:
  std::vector<PrintEvent> heard_;
  bool listening_ = true;
};

}  // namespace platform::print

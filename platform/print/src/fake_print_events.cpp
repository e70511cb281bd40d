// The test's print events: a list handed out by wait().
#include "print/fake_print_events.h"

#include <utility>

namespace platform::print {

void FakePrintEvents::hear(PrintEvent event) {
  if (listening_) heard_.push_back(std::move(event));
}

std::vector<PrintEvent> FakePrintEvents::wait(std::chrono::milliseconds /*limit*/) {
  return std::exchange(heard_, {});
}

}  // namespace platform::print

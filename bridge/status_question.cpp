// A status question on a thread of its own.
#include "bridge/status_question.h"

#include <chrono>

namespace bridge {

void StatusQuestion::start(const std::string& deviceUri) {
  if (pending()) return;
  answer_ = std::async(std::launch::async, [this, deviceUri] { return PrinterAnswer{asker_.statusOf(deviceUri)}; });
}

std::optional<PrinterAnswer> StatusQuestion::take() {
  if (!pending() || answer_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
  return answer_.get();
}

}  // namespace bridge

// Log lines on standard error.
#include "bridge/bridge_log.h"

#include "base/diagnostics.h"

namespace bridge {

void BridgeLog::note(const std::string& message) {
  platform::base::reportProblem(message);
}

// operator[] inserts false for a new key. Only the first trouble for a key is logged until over()
// closes it.
void BridgeLog::trouble(const std::string& key, const std::string& message) {
  if (open_[key]) return;
  open_[key] = true;
  note(message);
}

void BridgeLog::over(const std::string& key, const std::string& message) {
  auto found = open_.find(key);
  // find avoids inserting a key. Only a key opened by trouble() gets its closing note.
  if (found == open_.end() || !found->second) return;
  found->second = false;
  note(message);
}

}  // namespace bridge

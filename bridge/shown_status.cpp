// The status shown for the queues of one kind.
#include "bridge/shown_status.h"

#include "bridge/reason_map.h"

namespace bridge {

const QueueStatus* shownStatus(const std::vector<QueueStatus>& statuses) {
  const QueueStatus* shown = nullptr;
  for (const QueueStatus& status : statuses)
    if (!shown || strength(status.code) < strength(shown->code)) shown = &status;
  return shown;
}

}  // namespace bridge

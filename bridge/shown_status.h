// Which queue's status the exchange file shows when several queues of one
// kind share it: the strongest code (an error over a warning over a normal
// code, reason_map.h's strength), and among equals the queue that reported
// first. So a job ending on one queue never hides another queue's jam.
#pragma once

#include <string>
#include <vector>

namespace bridge {

struct QueueStatus {
  std::string queue;
  int code = 0;
};

// The shown one of `statuses` (in the order the queues reported first);
// nullptr when there is none.
const QueueStatus* shownStatus(const std::vector<QueueStatus>& statuses);

}  // namespace bridge

// The CUPS side channel (file descriptor 4 under cupsd): the requests a
// filter may make of the backend while the job runs. Answered: the device
// id, the printer's state (online, with an error while the printer reports
// one), drain output (done at once: every write is taken before the next),
// bidirectional support, soft reset and whether the printer is connected.
// Other requests are answered "not implemented".
#pragma once

#include <functional>

namespace backend {

class SideChannel {
 public:
  // `printerError` says whether the printer reports an error now. Made
  // before the backend opens any file of its own.
  explicit SideChannel(std::function<bool()> printerError);
  // Answers the requests that wait, without blocking; nothing when the
  // job has no side channel.
  void serve();

 private:
  std::function<bool()> printerError_;
  bool open_;
};

}  // namespace backend

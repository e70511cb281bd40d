// The end signals caught into a self-pipe.
#include "base/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace platform::base {

namespace {

int pipeRead = -1;
int pipeWrite = -1;

// Only async-signal-safe calls: one byte into the pipe. A full
// pipe already tells the request, so a failed write loses nothing.
void markEndRequest(int) {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] auto ignored = ::write(pipeWrite, &byte, 1);
  errno = saved;
}

bool makePipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  pipeRead = ends[0];
  pipeWrite = ends[1];
  return true;
}

}  // namespace

int catchEndSignals() {
  if (pipeRead < 0 && !makePipe()) return -1;
  struct sigaction action {};
  action.sa_handler = markEndRequest;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes go on; the loop learns of the request
  // from the pipe. The second signal of a kind ends the process.
  action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
  for (int signal : std::array{SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
  return pipeRead;
}

}  // namespace platform::base

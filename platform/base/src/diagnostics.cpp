// Diagnostic lines on standard error.
#include "base/diagnostics.h"

#include "base/files.h"

#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace platform::base {

namespace {

// The signal a write to a pipe without a reader raised, taken while it is
// held back, so it never ends the run.
void takePipeSignal() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  timespec now{};
  ::sigtimedwait(&pipe, nullptr, &now);
}

}  // namespace

void reportProblem(std::string_view text) {
  std::string line = program_invocation_short_name;
  line += ": ";
  line += text;
  line += '\n';
  // A closed pipe on standard error must not kill a program that still has
  // its exit steps to run: SIGPIPE is held back while the line is written.
  sigset_t pipe;
  sigset_t previous;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  if (!writeAll(STDERR_FILENO, line) && errno == EPIPE) takePipeSignal();
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace platform::base

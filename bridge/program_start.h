// Starting the system's programs (the status monitor, the usage log
// recorder) without waiting for them, and seeing them end. The queue
// watches and exchanges take a ProgramStarter, so tests can count the
// starts and end the runs themselves.
//
// A program is looked up in the bridge's own folder first (where
// `cmake --install` puts all of them), then on PATH. The child inherits the
// bridge's environment and standard streams: the status window on the
// headless host then reads the same input as the bridge was given.
#pragma once

#include <string>
#include <vector>

namespace bridge {

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // The pid of the started program, or -1 (with errno's text in `error`).
  virtual int start(const std::string& program, const std::vector<std::string>& arguments,
                    std::string& error) = 0;
  // True once the child `pid` has ended (it is then reaped); a pid of -1 has
  // always ended.
  virtual bool hasExited(int pid) = 0;
};

// The starter that spawns the programs.
ProgramStarter& systemProgramStarter();

}  // namespace bridge

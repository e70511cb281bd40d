// posix_spawn of the sibling programs.
#include "bridge/program_start.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/system_names.h"

// Passed to posix_spawn and posix_spawnp, so the child gets the bridge's environment as it stands
// at the start.
extern char** environ;

namespace bridge {
namespace {

class SpawningStarter final : public ProgramStarter {
 public:
  int start(const std::string& program, const std::vector<std::string>& arguments,
            std::string& error) override;
  bool hasExited(int pid) override;
};

int SpawningStarter::start(const std::string& program, const std::vector<std::string>& arguments,
                 std::string& error) {
  // The sibling is first looked for beside the bridge's own program; only when no executable file
  // is there is the bare name handed to posix_spawnp, which searches PATH.
  std::filesystem::path beside = std::filesystem::path(platform::base::programPath()).parent_path() / program;
  bool local = ::access(beside.c_str(), X_OK) == 0;
  std::string file = local ? beside.string() : program;

  std::vector<std::string> words{file};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into `words`, which must live until the spawn returns.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  int failed = local ? ::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ)
                     : ::posix_spawnp(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ);
  // posix_spawn returns its error number instead of setting errno, so that number is what gets
  // described.
  if (failed != 0) {
    error = std::strerror(failed);
    return -1;
  }
  return pid;
}

bool SpawningStarter::hasExited(int pid) {
  // waitpid with WNOHANG returns 0 while the child runs and its pid once it has ended and is
  // reaped. ECHILD (not a child, or reaped already) also counts as ended, so a lost pid is not
  // waited on for ever.
  if (pid <= 0) return true;
  int status = 0;
  pid_t result = ::waitpid(pid, &status, WNOHANG);
  return result == pid || (result < 0 && errno == ECHILD);
}

}  // namespace

ProgramStarter& systemProgramStarter() {
  static SpawningStarter starter;
  return starter;
}

}  // namespace bridge

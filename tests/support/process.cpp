// posix_spawn with pipes for the test helpers.
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

// The environment of this program, copied into each child together with the additions.
extern char** environ;

namespace testing_support {

namespace {

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra) {
  // The map keeps each key once: a value from `extra` replaces the inherited one, and the result
  // is sorted by key. Entries without '=' are dropped.
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [key, value] : extra) merged[key] = value;
  std::vector<std::string> flat;
  for (const auto& [key, value] : merged) flat.push_back(key + "=" + value);
  return flat;
}

// The pointers point into `texts`, which must outlive them and stay unchanged. The trailing
// nullptr ends the array, as posix_spawn expects.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Where one standard descriptor of a child comes from.
struct Stream {
  int fd = -1;                          // dup2 this descriptor, or
  const char* file = nullptr;           // open this file
  // Used only with `file`. The default creates or truncates an output file.
  int flags = O_WRONLY | O_CREAT | O_TRUNC;
};

void addStream(posix_spawn_file_actions_t& actions, int target, const Stream& stream) {
  // A file takes precedence over a descriptor. A descriptor already equal to the target, or -1
  // with no file, adds no action, so the child inherits the parent's descriptor.
  if (stream.file != nullptr) {
    posix_spawn_file_actions_addopen(&actions, target, stream.file, stream.flags, 0644);
  } else if (stream.fd >= 0 && stream.fd != target) {
    posix_spawn_file_actions_adddup2(&actions, stream.fd, target);
  }
}

// Spawns with the three standard descriptors as given.
int spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          const Stream& in, const Stream& out, const Stream& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  addStream(actions, 0, in);
  addStream(actions, 1, out);
  addStream(actions, 2, err);
  // A copy, because `pointers` needs non-const strings.
  auto args = argv;
  auto envTexts = environmentWith(env);
  auto argp = pointers(args);
  auto envp = pointers(envTexts);
  pid_t pid = -1;
  // posix_spawn uses argv[0] as the program's path without searching PATH, and reports failure
  // through its return value, not errno.
  int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

const Stream kNoInput{-1, "/dev/null", O_RDONLY};

}  // namespace

int waitExit(int pid) {
  int status = 0;
  // Retries a wait cut short by a signal. Any other failure, such as a pid that is not a child,
  // gives -1.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int spawnToFiles(const std::vector<std::string>& argv, const std::filesystem::path& outFile,
                 const std::filesystem::path& errFile,
                 const std::map<std::string, std::string>& env) {
  return spawn(argv, env, kNoInput, Stream{-1, outFile.c_str()}, Stream{-1, errFile.c_str()});
}

RunResult runProgram(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& env) {
  int out[2], err[2];
  // O_CLOEXEC keeps the raw pipe ends out of the child. Only the dup2 copies on descriptors 1 and
  // 2 remain, because dup2 clears the flag.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  int pid = spawn(argv, env, kNoInput, Stream{out[1]}, Stream{err[1]});
  ::close(out[1]);
  ::close(err[1]);
  // The parent has closed its write ends, so each pipe reaches end of file once every process
  // holding its write end has closed it.
  RunResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    // Polling both pipes together means a child blocked on a full pipe is always drained. A failed
    // poll, as on EINTR, is retried.
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      auto n = ::read(fds[i].fd, buffer, sizeof buffer);
      // A read of 0 (end of file) or an error closes that pipe. The loop ends once both pipes are
      // closed.
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // The child is reaped only after both outputs have ended.
  result.exitCode = waitExit(pid);
  return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::string>& env,
                                     const std::optional<std::filesystem::path>& errFile) {
  // A write to a process that has ended must fail, not kill the test.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // Descriptor 2 onto target 2 adds no action, so stderr is inherited unless errFile is given.
  Stream err{2};
  if (errFile) err = Stream{-1, errFile->c_str()};
  pid_ = spawn(argv, env, Stream{in[0]}, Stream{out[1]}, err);
  ::close(in[0]);
  ::close(out[1]);
  // The parent keeps the write end of stdin and the read end of stdout.
  inFd_ = in[1];
  outFd_ = out[0];
}

BackgroundProcess::~BackgroundProcess() {
  // The process is ended and reaped before its pipes are closed.
  if (pid_ > 0) terminate();
  closeInput();
  if (outFd_ >= 0) ::close(outFd_);
}

bool BackgroundProcess::writeInput(std::string_view text) {
  while (!text.empty()) {
    if (inFd_ < 0) return false;
    auto n = ::write(inFd_, text.data(), text.size());
    // Partial writes continue from where they stopped, and EINTR retries. With SIGPIPE ignored, a
    // reader that is gone shows up as a failed write, which returns false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void BackgroundProcess::closeInput() {
  if (inFd_ >= 0) ::close(inFd_);
  inFd_ = -1;
}

int BackgroundProcess::wait() {
  if (pid_ <= 0) return -1;
  int code = waitExit(pid_);
  pid_ = -1;
  return code;
}

std::optional<int> BackgroundProcess::wait(std::chrono::milliseconds limit) {
  // With no process to wait for, the result is -1, not nullopt.
  if (pid_ <= 0) return -1;
  auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    // Checks every 20 ms until `limit` passes. A waitpid error other than EINTR also ends the
    // wait, with -1.
    auto ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_ || (ended < 0 && errno != EINTR)) {
      pid_ = -1;
      return ended == -1 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<std::string> BackgroundProcess::readLine() {
  for (;;) {
    // Bytes after the line end stay in pending_ for the next call. At end of output, an unfinished
    // last line stays buffered and nullopt is returned.
    auto nl = pending_.find('\n');
    if (nl != std::string::npos) {
      auto line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    char buffer[256];
    auto n = ::read(outFd_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> BackgroundProcess::readLine(std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (pending_.find('\n') == std::string::npos) {
    // Rounding up keeps a remainder under a millisecond from becoming a zero-timeout poll.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{outFd_, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready == 0) return std::nullopt;
    if (ready < 0) continue;
    char buffer[256];
    auto n = ::read(outFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // At end of output or on an error the loop stops; the readLine() call below then meets end of
    // output again and returns nullopt.
    if (n <= 0) break;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
  // Once a line end is buffered, readLine() returns that line without reading more.
  return readLine();
}

int BackgroundProcess::terminate() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  // Blocks until the process has ended, then clears pid_ so the destructor does not signal it
  // again.
  int code = waitExit(pid_);
  pid_ = -1;
  return code;
}

}  // namespace testing_support

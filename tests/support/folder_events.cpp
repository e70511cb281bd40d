// Folder events through inotify, with a pidfd for the watched process's end.
#include "tests/support/folder_events.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/unique_fd.h"

namespace testing_support {

// Opens the inotify watch before the pidfd, so events count only from that point; a process that
// has already been reaped makes the pidfd open fail the test.
void waitForFolderEvent(const std::filesystem::path& folder, std::uint32_t mask, pid_t pid,
                        const FolderEventMatch& wanted) {
  platform::base::UniqueFd watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  ASSERT_TRUE(watch.valid()) << "cannot start inotify";
  ASSERT_GE(::inotify_add_watch(watch.get(), folder.c_str(), mask), 0) << "cannot watch " << folder;
  platform::base::UniqueFd exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  ASSERT_TRUE(exited.valid()) << "cannot watch process " << pid;
  for (;;) {
    pollfd fds[2] = {{watch.get(), POLLIN, 0}, {exited.get(), POLLIN, 0}};
    ASSERT_GT(::poll(fds, 2, -1), 0);
    // The process's end is checked before any pending events are read, so events that arrive in
    // the same poll round as the end are not looked at.
    if (fds[1].revents != 0) return;
    alignas(inotify_event) char buffer[4096];
    auto length = ::read(watch.get(), buffer, sizeof buffer);
    // A read can return several records, each a header followed by `len` bytes of name; a failed
    // read gives a negative length and skips the loop.
    for (ssize_t pos = 0; pos < length;) {
      auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
      // The name is empty (len 0) for events about the watched folder itself.
      if (wanted(event->len > 0 ? event->name : "", event->mask)) return;
      pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

}  // namespace testing_support

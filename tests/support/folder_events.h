// Waiting for a file system event in a folder while another process works
// in it: a test that kills a process at an exact step (a journal made, a
// note renamed in) waits here instead of sleeping.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace testing_support {

// Whether an event (the entry's name, the inotify mask) is the one waited for.
using FolderEventMatch = std::function<bool(std::string_view name, std::uint32_t mask)>;

// Watches `folder` for the inotify events in `mask` and returns at the first
// one `wanted` accepts, or when the process `pid` has ended. Only events
// after the call count: start watching before the process gets there.
// Fails the test when the watch cannot be set up.
void waitForFolderEvent(const std::filesystem::path& folder, std::uint32_t mask, pid_t pid,
                        const FolderEventMatch& wanted);

}  // namespace testing_support

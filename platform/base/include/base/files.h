// Whole files on disk: a read with a size limit, writing every byte to a
// descriptor, an advisory lock on a folder, and the atomic replacement of a
// file's content. Every program that keeps a file of its own goes through
// these, so each job is done one way.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace platform::base {

// Why a whole-file read gave no content.
enum class ReadFailure {
  None,        // the content is there
  Missing,     // no such file, or it cannot be opened
  NotRegular,  // a folder, FIFO, device or socket: never read, never waited on
  TooLarge,    // more bytes than the caller's limit
  Unreadable,  // a read failed part way
};

struct FileContent {
  std::string bytes;
  ReadFailure failure = ReadFailure::None;
  explicit operator bool() const { return failure == ReadFailure::None; }
};

struct ReadOptions {
  std::size_t limit;          // the most bytes a sound file of this kind has
  bool followLinks = true;    // false: a symbolic link counts as Missing
  bool sharedLock = false;    // wait, with a shared flock, while a writer holding
                              // an exclusive one rewrites the file in place
};

// Opens, reads and closes the file. The open never blocks (a FIFO is
// refused, not waited on) and only a regular file is read.
FileContent readWholeFile(const std::filesystem::path& file, const ReadOptions& options);

// Writes all of `bytes`, carrying on after a signal. False, with errno of
// the failing write, when a write fails or writes nothing.
bool writeAll(int fd, std::string_view bytes);

// An exclusive advisory lock (flock) on a folder, held for the object's
// life. Every process that writes the folder's files takes it, so no extra
// lock file appears beside them. Waits for the holder; held() is false when
// the folder cannot be opened or locked.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder);
  bool held() const { return fd_.valid(); }

 private:
  UniqueFd fd_;
};

// Whether a replaced file must be on disk, with the folder entry naming it,
// when replaceFile returns (a record that must survive a power cut), or only
// whole for every reader (a file made again on the next run).
enum class Durability { Cached, Synced };

struct Replacement {
  Durability durability;
  mode_t mode = 0666;                  // a new file's permissions, less the umask
  const struct stat* keep = nullptr;   // the permissions, owner and group to give
                                       // the new file: those of the one replaced
};

// The name prefix of replaceFile's temporaries, which start with "." and
// so stay out of a listing of the folder's own files. Under the folder's
// lock a temporary is only ever one a killed process left behind.
inline constexpr std::string_view kTemporaryPrefix = ".tmp.";

// Puts `content` at `file` whole or not at all: written to a fresh
// temporary beside it, renamed over the name. A reader opens either the
// old file or the new one, whole. False when that cannot be done (the
// folder does not exist or refuses a new file, a write fails, `keep` cannot
// be taken); the file is then as it was, and the temporary is gone on every
// way out. Does not follow a symbolic link at `file`: it is replaced.
bool replaceFile(const std::filesystem::path& file, std::string_view content,
                 const Replacement& how);

// Puts the folder's entries (a file renamed or removed) on disk; a failure
// leaves them as the system keeps them.
void syncFolder(const std::filesystem::path& folder);

}  // namespace platform::base

// Whole-file reads, writes, folder locks and atomic replacement.
#include "base/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::base {

namespace {

bool lock(int fd, int operation) {
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Reads to the end, or until the content passes `limit`.
ReadFailure readAll(int fd, std::size_t sizeHint, std::size_t limit, std::string& content) {
  // One read more than the size catches the end without a second pass.
  content.resize(std::min(sizeHint, limit) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) {
      if (used > limit) return ReadFailure::TooLarge;
      content.resize(std::min(content.size() * 2, limit + 1));
    }
    ssize_t got = ::read(fd, content.data() + used, content.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ReadFailure::Unreadable;
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  if (used > limit) return ReadFailure::TooLarge;
  content.resize(used);
  return ReadFailure::None;
}

// A temporary beside the file, removed unless it was renamed over the file.
class Temporary {
 public:
  // A fresh name with the process id; a stale one a killed process of the
  // same id left is stepped over.
  Temporary(const std::filesystem::path& file, mode_t mode) {
    std::string stem = std::string(kTemporaryPrefix) + file.filename().string() + "." +
                       std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = file.parent_path() / (stem + std::to_string(attempt));
      fd_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
      if (fd_.valid() || errno != EEXIST) break;
    }
    if (!fd_.valid()) path_.clear();
  }
  ~Temporary() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  UniqueFd& fd() { return fd_; }

  bool renameTo(const std::filesystem::path& file) {
    if (::rename(path_.c_str(), file.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  std::filesystem::path path_;
  UniqueFd fd_;
};

// Gives the new file the permissions, owner and group of the one it
// replaces; false when it cannot take them all.
bool takeAttributes(int fd, const struct stat& old) {
  struct stat made {};
  if (::fstat(fd, &made) != 0) return false;
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
  auto folder = file.parent_path();
  return folder.empty() ? "." : folder;
}

}  // namespace

FileContent readWholeFile(const std::filesystem::path& file, const ReadOptions& options) {
  FileContent read;
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (options.followLinks ? 0 : O_NOFOLLOW);
  UniqueFd fd(::open(file.c_str(), flags));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
    read.failure = ReadFailure::Missing;
    return read;
  }
  if (!S_ISREG(st.st_mode)) {
    read.failure = ReadFailure::NotRegular;
    return read;
  }
  // A failing lock (a file system without locks) still lets the read go on.
  if (options.sharedLock) lock(fd.get(), LOCK_SH);
  read.failure = readAll(fd.get(), static_cast<std::size_t>(st.st_size), options.limit, read.bytes);
  if (!read) read.bytes.clear();
  return read;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

FolderLock::FolderLock(const std::filesystem::path& folder)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_.valid() && !lock(fd_.get(), LOCK_EX)) fd_.reset();
}

void syncFolder(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

bool replaceFile(const std::filesystem::path& file, std::string_view content,
                 const Replacement& how) {
  Temporary temporary(file, how.mode);
  UniqueFd& fd = temporary.fd();
  if (!fd.valid() || !writeAll(fd.get(), content)) return false;
  if (how.keep != nullptr && !takeAttributes(fd.get(), *how.keep)) return false;
  bool synced = how.durability == Durability::Cached;
  if (!synced && ::fsync(fd.get()) != 0) return false;
  if (!fd.close() || !temporary.renameTo(file)) return false;
  // The rename is in the folder's entry: a power cut before that is on disk
  // would bring the old file back. The file is replaced by now either way.
  if (!synced) syncFolder(folderOf(file));
  return true;
}

}  // namespace platform::base

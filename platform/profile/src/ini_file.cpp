// Whole-file reads and locked, atomic rewrites of profile files.
#include "ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/files.h"
#include "base/unique_fd.h"

namespace platform::profile::ini {

namespace {

// Far beyond any profile the driver or these programs write; a larger file
// is treated as one that cannot be read, so a stray huge file cannot make a
// status read take all memory.
constexpr std::size_t kMaxProfileBytes = std::size_t{64} << 20;

// Whether this process may write the file: the read-only attribute (no
// owner write permission) is not set, and its own permissions allow it.
bool mayWrite(const std::filesystem::path& file, const struct stat& st) {
  return (st.st_mode & S_IWUSR) != 0 && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
}

// Rewrites the file where it is, for when it cannot be replaced as it is:
// its folder does not let a temporary file be made, or the new file could
// not take the old one's owner. Readers of this module take a shared lock on
// the file while they read, and this writer an exclusive one, so none of
// them sees the file half rewritten.
bool rewriteInPlace(const std::filesystem::path& file, std::string_view content) {
  base::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  if (!base::writeAll(fd.get(), content)) return false;
  if (::ftruncate(fd.get(), static_cast<off_t>(content.size())) != 0) return false;
  return fd.close();
}

// The file a write lands in: a symbolic link stays a link, and the file it
// points to is rewritten. nullopt for a link that leads nowhere.
std::optional<std::filesystem::path> dataFile(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_symlink(file, error)) return file;
  auto target = std::filesystem::canonical(file, error);
  if (error) return std::nullopt;
  return target;
}

}  // namespace

std::optional<std::string> readFile(const std::filesystem::path& file) {
  // Waits only while a writer rewrites this very file in place.
  auto read = base::readWholeFile(file, {.limit = kMaxProfileBytes, .sharedLock = true});
  if (!read) return std::nullopt;
  return std::move(read.bytes);
}

bool rewriteFile(const std::filesystem::path& path, const Edit& edit) {
  auto target = dataFile(path);
  if (!target) return false;
  const std::filesystem::path& file = *target;
  auto folder = file.parent_path();
  if (folder.empty()) folder = ".";
  // Held until the end of the write.
  base::FolderLock lock(folder);
  if (!lock.held()) return false;

  std::optional<std::string> current;
  struct stat old {};
  bool exists = ::stat(file.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists) {
    if (!S_ISREG(old.st_mode) || !mayWrite(file, old)) return false;
    current = readFile(file);
    if (!current) return false;
  }
  std::optional<std::string> content = edit(current);
  if (!content) return false;
  // Writing a key its current value changes no byte: the file is left as it
  // is, which spares a repeated refresh most of its rewrites.
  if (current && *content == *current) return true;

  base::Replacement how{.durability = base::Durability::Cached, .keep = exists ? &old : nullptr};
  if (base::replaceFile(file, *content, how)) return true;
  return exists && rewriteInPlace(file, *content);
}

}  // namespace platform::profile::ini

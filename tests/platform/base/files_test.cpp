// The shared file pieces: whole reads with a limit, atomic replacement that
// leaves no temporary behind, and the folder lock between processes.
#include "base/files.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_root.h"

namespace {

using platform::base::Durability;
using platform::base::FolderLock;
using platform::base::ReadFailure;
using platform::base::readWholeFile;
using platform::base::replaceFile;
using testing_support::readFile;
using testing_support::writeFile;

// The folder's entries besides `keep`: no temporary may be among them.
std::vector<std::string> others(const std::filesystem::path& folder, const std::string& keep) {
  // Collects the entry names other than `keep`. The directory order is unspecified, so callers
  // only compare against lists of zero or one name.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() != keep) names.push_back(entry.path().filename().string());
  }
  return names;
}

// Each test gets a fresh temporary folder. `folder_` is declared before `file_`, so it is already
// constructed when `file_`'s initialiser calls `folder_.path()`. Swapping the two declarations
// would read an unconstructed member.
class FilesTest : public testing::Test {
 protected:
  testing_support::TempFolder folder_;
  std::filesystem::path file_ = folder_.path() / "data";
};

TEST_F(FilesTest, ReadsWholeFilesUpToTheLimit) {
  struct Case {
    std::size_t size;
    std::size_t limit;
    ReadFailure failure;
  };
  // Boundaries: a size equal to the limit passes (10 of 10) and one byte over fails (11 of 10).
  // The 70000-byte file passes under 1 << 20 and fails under 65536, because 70000 exceeds 65536.
  for (Case c : {Case{0, 10, ReadFailure::None}, Case{10, 10, ReadFailure::None},
                 Case{11, 10, ReadFailure::TooLarge}, Case{70000, 1 << 20, ReadFailure::None},
                 Case{70000, 65536, ReadFailure::TooLarge}}) {
    std::string content(c.size, 'x');
    // A rotating alphabet ('a' + i % 26) means a read that drops, repeats or reorders a chunk no
    // longer equals `content`. A run of one letter would hide that.
    for (std::size_t i = 0; i < c.size; ++i) content[i] = static_cast<char>('a' + i % 26);
    writeFile(file_, content);
    auto read = readWholeFile(file_, {.limit = c.limit});
    EXPECT_EQ(read.failure, c.failure) << c.size << " bytes, limit " << c.limit;
    // On a failed read `bytes` must be empty: no partial content comes back with TooLarge.
    EXPECT_EQ(read.bytes, c.failure == ReadFailure::None ? content : "") << c.size << " bytes";
  }
}

TEST_F(FilesTest, RefusesWhatIsNoRegularFileWithoutWaiting) {
  // Opening a FIFO for reading blocks until a writer appears, so this only finishes if the FIFO is
  // refused before it is opened to read.
  ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
  EXPECT_EQ(readWholeFile(file_, {.limit = 10}).failure, ReadFailure::NotRegular) << "a FIFO";
  // A directory is NotRegular, while a path that does not exist is Missing.
  EXPECT_EQ(readWholeFile(folder_.path(), {.limit = 10}).failure, ReadFailure::NotRegular);
  EXPECT_EQ(readWholeFile(folder_.path() / "none", {.limit = 10}).failure, ReadFailure::Missing);
  auto link = folder_.path() / "link";
  writeFile(folder_.path() / "target", "t");
  // The link target is relative, so it resolves against the link's own folder, where "target" was
  // written.
  std::filesystem::create_symlink("target", link);
  EXPECT_EQ(readWholeFile(link, {.limit = 10}).bytes, "t");
  // When links are not followed, a symlink counts as Missing rather than NotRegular.
  EXPECT_EQ(readWholeFile(link, {.limit = 10, .followLinks = false}).failure, ReadFailure::Missing);
}

TEST_F(FilesTest, ReplacesWholeAndKeepsNoTemporary) {
  // Both durabilities run the same sequence. The file is removed at the end of each pass, so the
  // first replaceFile always creates and the second always replaces.
  for (auto durability : {Durability::Cached, Durability::Synced}) {
    ASSERT_TRUE(replaceFile(file_, "new", {.durability = durability, .mode = 0640}));
    EXPECT_EQ(readFile(file_), "new");
    ASSERT_TRUE(replaceFile(file_, "newer", {.durability = durability}));
    EXPECT_EQ(readFile(file_), "newer");
    EXPECT_EQ(others(folder_.path(), "data"), std::vector<std::string>{});
    std::filesystem::remove(file_);
  }
  ::umask(022);
  ASSERT_TRUE(replaceFile(file_, "x", {.durability = Durability::Cached, .mode = 0640}));
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FilesTest, KeepsTheReplacedFilesPermissions) {
  writeFile(file_, "old");
  // 0604 is an unusual mode, so finding it afterwards means it came from `keep` and not from a
  // default.
  ASSERT_EQ(::chmod(file_.c_str(), 0604), 0);
  struct stat old {};
  ASSERT_EQ(::stat(file_.c_str(), &old), 0);
  ASSERT_TRUE(replaceFile(file_, "new", {.durability = Durability::Cached, .keep = &old}));
  struct stat now {};
  ASSERT_EQ(::stat(file_.c_str(), &now), 0);
  EXPECT_EQ(now.st_mode & 07777, 0604u);
  // A new inode shows the content was not rewritten in place.
  EXPECT_NE(now.st_ino, old.st_ino) << "a new file, renamed over the old one";
}

TEST_F(FilesTest, AFailedReplacementLeavesTheFileAndNoTemporary) {
  writeFile(file_, "old");
  // A folder at the name: the rename fails after the temporary was written.
  auto blocked = folder_.path() / "blocked";
  // The child folder makes "blocked" a non-empty directory, which a rename cannot replace with a
  // file.
  std::filesystem::create_directories(blocked / "inside");
  EXPECT_FALSE(replaceFile(blocked, "new", {.durability = Durability::Synced}));
  // The failed rename leaves the directory and its contents untouched.
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
  // Here the parent folder is missing, so there is nowhere to put a temporary at all.
  EXPECT_FALSE(replaceFile(folder_.path() / "none/file", "new", {.durability = Durability::Cached}))
      << "no folder";
  EXPECT_EQ(readFile(file_), "old");
  auto left = others(folder_.path(), "data");
  // After both failures, "blocked" is the only entry besides "data", so neither failure path left
  // a temporary.
  EXPECT_EQ(left, std::vector<std::string>{"blocked"}) << "no temporary stays behind";
}

TEST_F(FilesTest, WritesEveryByteThroughAPipe) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  platform::base::UniqueFd reader(ends[0]), writer(ends[1]);
  std::string big(1 << 20, 'q');  // more than a pipe holds: the write comes in pieces
  // The child writes while the parent reads. A single process would block forever once the pipe
  // filled.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child drops its copy of the read end, leaving only the parent as reader.
    reader.reset();
    _exit(platform::base::writeAll(writer.get(), big) ? 0 : 1);
  }
  // The parent must close its copy of the write end. Otherwise read never sees end-of-file and the
  // loop below never ends.
  writer.reset();
  std::string got;
  char buffer[65536];
  // Reads until read returns 0 (end-of-file once the child exits) or -1.
  for (ssize_t n; (n = ::read(reader.get(), buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Exit status 0 is how the child reports that writeAll returned true.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(got, big);
  // An invalid descriptor gives false rather than a crash or a partial success.
  EXPECT_FALSE(platform::base::writeAll(-1, "x")) << "a bad descriptor";
}

TEST_F(FilesTest, TheFolderLockExcludesOtherHolders) {
  {
    FolderLock lock(folder_.path());
    ASSERT_TRUE(lock.held());
    // A second open gets its own open file description, and flock locks conflict between
    // descriptions even within one process. That lets the test probe the lock without a second
    // process.
    platform::base::UniqueFd other(::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY));
    EXPECT_NE(::flock(other.get(), LOCK_EX | LOCK_NB), 0) << "held while the object lives";
  }
  platform::base::UniqueFd other(::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY));
  // Leaving the scope destroys the lock object, so the same non-blocking flock now succeeds.
  EXPECT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0) << "released with it";
  // A folder that does not exist gives a lock that is not held, and no exception.
  EXPECT_FALSE(FolderLock(folder_.path() / "none").held());
}

}  // namespace

// A job's file read a block ahead: the blocks carry the bytes read already
// and then the file, in order and whole, behind their room; the end is seen
// at every call after it; a read that fails ends it with nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "backend/read_ahead.h"
#include "tests/support/temp_root.h"

namespace {

constexpr std::size_t kRoom = 4;

// The data of every block up to the end, and the block sizes.
std::string readAll(backend::ReadAhead& ahead, std::vector<std::size_t>& sizes) {
  std::string data;
  while (auto block = ahead.next()) {
    if (block->size() == kRoom) return data;
    sizes.push_back(block->size() - kRoom);
    data.append(reinterpret_cast<const char*>(block->data()) + kRoom, block->size() - kRoom);
  }
  ADD_FAILURE() << "a read failed";
  return data;
}

TEST(ReadAhead, BlocksCarryTheBytesReadAlreadyThenTheFileInOrder) {
  testing_support::TempFolder folder;
  std::string file;
  for (int i = 0; i < 1000; ++i) file += static_cast<char>('a' + i % 26);
  testing_support::writeFile(folder / "job", file);
  int fd = ::open((folder / "job").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);  // the first three bytes were read already
  EXPECT_TRUE(backend::isRegularFile(fd));
  {
    backend::ReadAhead ahead(fd, file.substr(0, 3), kRoom, 300);
    std::vector<std::size_t> sizes;
    EXPECT_EQ(readAll(ahead, sizes), file);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{300, 300, 300, 100}));
    auto again = ahead.next();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->size(), kRoom) << "the end is seen again";
  }
  ::close(fd);
}

TEST(ReadAhead, AnEndedEarlyReaderLeavesNothingBehind) {
  testing_support::TempFolder folder;
  testing_support::writeFile(folder / "job", std::string(100000, 'x'));
  int fd = ::open((folder / "job").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    backend::ReadAhead ahead(fd, "", kRoom, 1000);
    ASSERT_TRUE(ahead.next().has_value());
  }  // a canceled job drops it after one block
  ::close(fd);
}

TEST(ReadAhead, AFailedReadEndsWithNothing) {
  testing_support::TempFolder folder;
  int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // read() fails: EISDIR
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(backend::isRegularFile(fd));
  backend::ReadAhead ahead(fd, "", kRoom, 100);
  EXPECT_FALSE(ahead.next().has_value());
  ::close(fd);
}

TEST(ReadAhead, APipeIsNoRegularFile) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_FALSE(backend::isRegularFile(ends[0]));
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace

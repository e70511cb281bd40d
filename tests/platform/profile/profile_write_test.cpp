// Writing keys with the 8-bit form: byte-exact results, file creation, and
// the cases where nothing may be written.
#include <gtest/gtest.h>

#include "tests/support/case_names.h"
#include <sys/stat.h>

#include <sys/wait.h>

#include <optional>
#include <string>

#include "base/folders.h"
#include "profile/profile.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_root.h"

namespace {

using namespace std::string_view_literals;

using platform::profile::getString;
using platform::profile::writeString;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

// One byte-exact write: the file's content before it (or no file), the names and value written,
// and the exact content expected after.
struct WriteCase {
  const char* what;
  std::optional<std::string_view> before;  // nullopt: no file yet
  std::string_view section;
  std::string_view key;
  std::string_view value;
  std::string_view after;
};

// Lets gtest print a failing case by its description instead of dumping every string view.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

class WriteRules : public testing::TestWithParam<WriteCase> {
 protected:
  TempFolder folder_;
};

TEST_P(WriteRules, GivesExactBytes) {
  const WriteCase& c = GetParam();
  auto file = folder_ / "x.ini";
  // Without a before, no file is written, so writeString has to create it.
  if (c.before) writeFile(file, *c.before);
  ASSERT_TRUE(writeString(file, c.section, c.key, c.value));
  EXPECT_EQ(readFile(file), c.after);
}

// Together the cases show the rules: added lines end in CRLF, existing line ends are kept, a new
// key goes after the section's last key, only the first of duplicate sections or keys is touched,
// and the value is written byte for byte.
INSTANTIATE_TEST_SUITE_P(Files, WriteRules, testing::Values(
    WriteCase{"new file, no mark", std::nullopt, "S", "k", "v", "[S]\r\nk=v\r\n"},
    WriteCase{"empty file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
    WriteCase{"new section at the end, no blank line",
              "[A]\r\na=1\r\n", "B", "b", "2", "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
    WriteCase{"last line without its end gets CRLF",
              "[A]\r\na=1", "B", "b", "2", "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
    WriteCase{"a lone LF end is kept as it is",
              "[A]\na=1\n", "B", "b", "2", "[A]\na=1\n[B]\r\nb=2\r\n"},
    WriteCase{"existing key keeps spelling and line",
              "[S]\r\n  MsgCode = 1 \r\nz=0\r\n", "s", "msgcode", "2",
              "[S]\r\n  MsgCode =2\r\nz=0\r\n"},
    WriteCase{"existing key keeps its LF end",
              "[S]\nk=1\nz=0\n", "S", "k", "22", "[S]\nk=22\nz=0\n"},
    WriteCase{"existing key on the last line without end",
              "[S]\r\nk=1", "S", "k", "2", "[S]\r\nk=2"},
    WriteCase{"first of duplicate keys is updated",
              "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "3", "[S]\r\nk=3\r\nk=2\r\n"},
    WriteCase{"new key after the last key, before comment and blank lines",
              "[S]\r\na=1\r\n;c\r\n\r\n[T]\r\n", "S", "b", "2",
              "[S]\r\na=1\r\nb=2\r\n;c\r\n\r\n[T]\r\n"},
    WriteCase{"commented key is not the key, new one after last key",
              "[S]\r\na=1\r\n;k=9\r\n", "S", "k", "2", "[S]\r\na=1\r\nk=2\r\n;k=9\r\n"},
    WriteCase{"new key right after the header of a keyless section",
              "[S]\r\n;c\r\n[T]\r\n", "S", "k", "v", "[S]\r\nk=v\r\n;c\r\n[T]\r\n"},
    WriteCase{"header on the last line without end",
              "[S]", "S", "k", "v", "[S]\r\nk=v\r\n"},
    WriteCase{"last key without end in the last section",
              "[S]\r\na=1", "S", "k", "v", "[S]\r\na=1\r\nk=v\r\n"},
    WriteCase{"only the first duplicate section is used",
              "[S]\r\na=1\r\n[S]\r\nk=1\r\n", "S", "k", "2",
              "[S]\r\na=1\r\nk=2\r\n[S]\r\nk=1\r\n"},
    WriteCase{"key before any section is not updated",
              "k=1\r\n[S]\r\n", "S", "k", "2", "k=1\r\n[S]\r\nk=2\r\n"},
    WriteCase{"value written exactly, blanks and quotes kept",
              "[S]\r\nk=1\r\n", "S", "k", " \"a\" ", "[S]\r\nk= \"a\" \r\n"},
    WriteCase{"empty value", "[S]\r\nk=1\r\n", "S", "k", "", "[S]\r\nk=\r\n"},
    WriteCase{"garbage bytes elsewhere stay",
              "\x01\xff\r\n[S]\r\n\x80\x81junk\r\nk=1\r\n\x1a"sv, "S", "k", "2",
              "\x01\xff\r\n[S]\r\n\x80\x81junk\r\nk=2\r\n\x1a"sv},
    WriteCase{"a header with blanks inside its brackets is the section",
              "[ DRVMSG ]\r\nmsgCode=1\r\n", "DRVMSG", "msgRun", "0",
              "[ DRVMSG ]\r\nmsgCode=1\r\nmsgRun=0\r\n"},
    WriteCase{"936 name with ] trail byte matches its section",
              "[\x81]]\r\nk=1\r\n", "\x81]", "k", "2", "[\x81]]\r\nk=2\r\n"}));

// Names the reader could not find again once written. Before they were
// refused, the lone lead byte E8 was written as "[\xE8]", whose "]" a reader
// takes as E8's trail byte: the key never read back, and every further write
// reported success and appended another copy of the section.
struct NameCase {
  // Used to name each instantiated test through CaseNameFrom.
  const char* what;
  std::string_view section;
  std::string_view key;
};

// The starting file for the refusal tests; after any refused write the file must still hold
// exactly these bytes.
constexpr std::string_view kBefore = "[S]\r\nk=1\r\n";

class RefusedNames : public testing::TestWithParam<NameCase> {
 protected:
  TempFolder folder_;
  std::filesystem::path file_ = folder_ / "x.ini";
};

// Each refused name is tried twice on an existing file and once where no file exists, so a refusal
// may neither change bytes nor make a file.
TEST_P(RefusedNames, FailAndLeaveTheFileAsItWas) {
  const NameCase& c = GetParam();
  writeFile(file_, kBefore);
  EXPECT_FALSE(writeString(file_, c.section, c.key, "v"));
  EXPECT_FALSE(writeString(file_, c.section, c.key, "v")) << "a second try fails alike";
  EXPECT_EQ(readFile(file_), kBefore);

  // fresh.ini does not exist; a refused write must not create it.
  auto fresh = folder_ / "fresh.ini";
  EXPECT_FALSE(writeString(fresh, c.section, c.key, "v"));
  EXPECT_FALSE(std::filesystem::exists(fresh)) << "no file is made for a refused name";
}

// The cases cover a lead byte left without its trail byte, line ends, a bracket or equals sign,
// comment and header starts, and blanks at either end.
INSTANTIATE_TEST_SUITE_P(Names, RefusedNames, testing::Values(
    NameCase{"section of one lone lead byte", "\xE8"sv, "k"},
    NameCase{"section ending in a lead byte", "DRV\x81"sv, "k"},
    NameCase{"section lead byte before a non trail byte", "\x81 S"sv, "k"},
    NameCase{"section holding a close bracket", "A]B", "k"},
    NameCase{"section holding CRLF", "A\r\nB", "k"},
    NameCase{"section holding LF", "A\nB", "k"},
    NameCase{"section holding CR", "A\rB", "k"},
    NameCase{"section with a leading blank", " S", "k"},
    NameCase{"section with a trailing tab", "S\t", "k"},
    NameCase{"key ending in a lead byte", "S", "k\xE8"sv},
    NameCase{"key holding an equals sign", "S", "a=b"},
    NameCase{"key starting a comment", "S", ";k"},
    NameCase{"key starting a section header", "S", "[k"},
    NameCase{"key holding LF", "S", "k\nj"},
    NameCase{"key with a leading blank", "S", " k"},
    NameCase{"key with a trailing blank", "S", "k "}),
    testing_support::CaseNameFrom<&NameCase::what>{});

// Values the reader would not get back whole. A job name holding CRLF once
// wrote "[DRVCMD]" and "Cmd1=..." lines into an exchange file, which the
// next reader took as a command nobody gave.
class RefusedValues : public testing::TestWithParam<std::string_view> {
 protected:
  TempFolder folder_;
  std::filesystem::path file_ = folder_ / "x.ini";
};

// The same value is tried on an existing key, on a new key, in a new section and against a missing
// file; none of these may write it.
TEST_P(RefusedValues, FailAndLeaveTheFileAsItWas) {
  writeFile(file_, kBefore);
  EXPECT_FALSE(writeString(file_, "S", "k", GetParam()));
  EXPECT_FALSE(writeString(file_, "S", "new", GetParam())) << "a new key alike";
  EXPECT_FALSE(writeString(file_, "T", "k", GetParam())) << "a new section alike";
  EXPECT_EQ(readFile(file_), kBefore);
  EXPECT_FALSE(writeString(folder_ / "fresh.ini", "S", "k", GetParam()));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "fresh.ini"));
}

// Every value holds CR or LF, including one that is only a line end and one ending with one.
INSTANTIATE_TEST_SUITE_P(Values, RefusedValues, testing::Values(
    "a\r\n[DRVCMD]\r\nCmd1=SleepMode=240"sv, "a\nb"sv, "a\rb"sv, "\n"sv, "tail\r\n"sv));

// Names near the refused ones that the reader does find again, each written
// twice: the second write changes no byte.
class AcceptedNames : public testing::TestWithParam<NameCase> {
 protected:
  TempFolder folder_;
  std::filesystem::path file_ = folder_ / "x.ini";
};

// The second write must find the key the first one made; otherwise it would add another copy, and
// the bytes would differ from once.
TEST_P(AcceptedNames, ReadBackAndRepeatWithoutChange) {
  const NameCase& c = GetParam();
  writeFile(file_, kBefore);
  ASSERT_TRUE(writeString(file_, c.section, c.key, "v"));
  std::string once = readFile(file_);
  // Size 64 is ample for the one-byte value.
  EXPECT_EQ(getString(file_, c.section, c.key, "none", 64), "v");
  ASSERT_TRUE(writeString(file_, c.section, c.key, "v"));
  EXPECT_EQ(readFile(file_), once);
}

// Each case sits beside a refused one: 81 followed by ] is a whole character, and blanks, ;, [ and
// ] are accepted inside a name where only the leading or outer positions are refused.
INSTANTIATE_TEST_SUITE_P(Names, AcceptedNames, testing::Values(
    NameCase{"section ending in a character whose trail byte is a bracket", "\x81]"sv, "k"},
    NameCase{"section and key of whole 936 characters", "\xd6\xd0\xce\xc4"sv, "\xbc\xfc"sv},
    NameCase{"section with inner blank and brackets", "A [B", "k"},
    NameCase{"key with inner blank semicolon and bracket", "S", "a ;[]b"},
    NameCase{"empty section and key", "", ""}),
    testing_support::CaseNameFrom<&NameCase::what>{});

class WriteFixture : public testing::Test {
 protected:
  TempFolder folder_;
  std::filesystem::path file_ = folder_ / "x.ini";
};

// The write may create the file but not its folder; a missing parent makes it fail.
TEST_F(WriteFixture, MissingFolderIsNeverCreated) {
  auto file = folder_ / "missing" / "x.ini";
  EXPECT_FALSE(writeString(file, "S", "k", "v"));
  EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
}

TEST_F(WriteFixture, DirectoryIsNotWritten) {
  // A directory at the file's path makes the write fail, and it stays a directory.
  std::filesystem::create_directory(file_);
  EXPECT_FALSE(writeString(file_, "S", "k", "v"));
  EXPECT_TRUE(std::filesystem::is_directory(file_));
}

TEST_F(WriteFixture, ReadOnlyFileIsNotWrittenUntilMadeNormal) {
  writeFile(file_, "[S]\r\nk=1\r\n");
  // With mode 0444 the write is refused and the bytes stay as they were.
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  EXPECT_FALSE(writeString(file_, "S", "k", "2"));
  EXPECT_EQ(readFile(file_), "[S]\r\nk=1\r\n");

  // After setNormalAttributes the same write succeeds and updates the key.
  ASSERT_TRUE(platform::base::setNormalAttributes(file_));
  EXPECT_TRUE(writeString(file_, "S", "k", "2"));
  EXPECT_EQ(readFile(file_), "[S]\r\nk=2\r\n");
}

TEST_F(WriteFixture, SameValueLeavesTheFileInPlace) {
  writeFile(file_, "[S]\r\nk=1\r\n");
  // The inode tells whether the file was replaced or left in place.
  struct stat before {}, after {};
  ASSERT_EQ(::stat(file_.c_str(), &before), 0);
  EXPECT_TRUE(writeString(file_, "S", "k", "1"));
  ASSERT_EQ(::stat(file_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
  EXPECT_TRUE(writeString(file_, "s", "K", "1")) << "names match without case";
  EXPECT_EQ(readFile(file_), "[S]\r\nk=1\r\n");
  // A changed value written by the owner gives a new inode: the file is replaced, not rewritten in
  // place.
  EXPECT_TRUE(writeString(file_, "S", "k", "2"));
  ASSERT_EQ(::stat(file_.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "a new value is a new file";
}

// The replacement file keeps the old file's mode 0640.
TEST_F(WriteFixture, RewriteKeepsTheFileMode) {
  writeFile(file_, "[S]\r\nk=1\r\n");
  ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
  ASSERT_TRUE(writeString(file_, "S", "k", "2"));
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(WriteFixture, NewFileTakesTheUmask) {
  // umask 027 clears group write and every bit for others, so the result 0640 shows that the new
  // file's mode passes through the umask.
  mode_t old = ::umask(027);
  // The umask is restored before any assertion, so a failure cannot leave it set for later tests.
  bool written = writeString(file_, "S", "k", "v");
  ::umask(old);
  ASSERT_TRUE(written);
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(WriteFixture, NoTemporaryFileIsLeftBehind) {
  ASSERT_TRUE(writeString(file_, "S", "k", "1"));
  ASSERT_TRUE(writeString(file_, "S", "j", "2"));
  // The failed third write must leave no temporary file beside x.ini.
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  EXPECT_FALSE(writeString(file_, "S", "k", "3"));
  std::size_t entries = 0;
  // Only the count of entries matters; the entry itself is never read.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "only x.ini may be in the folder";
}

TEST_F(WriteFixture, SymbolicLinkStaysALink) {
  auto target = folder_ / "target.ini";
  writeFile(target, "[S]\r\nk=1\r\n");
  std::filesystem::create_symlink(target, file_);
  // The new content lands in the target, and the link remains a link.
  ASSERT_TRUE(writeString(file_, "S", "k", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(file_));
  EXPECT_EQ(readFile(target), "[S]\r\nk=2\r\n");
}

TEST_F(WriteFixture, DanglingLinkIsNotWritten) {
  // A link to a missing file is refused and does not create its target.
  std::filesystem::create_symlink(folder_ / "nowhere.ini", file_);
  EXPECT_FALSE(writeString(file_, "S", "k", "2"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "nowhere.ini"));
}

TEST_F(WriteFixture, WrittenValuesReadBack) {
  ASSERT_TRUE(writeString(file_, "DRVMSG", "msgCode", "44114"));
  ASSERT_TRUE(writeString(file_, "DRVSPA", "Printing", "1"));
  // drvmsg and MSGCODE match the first section and key without case, so 44114 is replaced in place
  // and the first spelling stays.
  ASSERT_TRUE(writeString(file_, "drvmsg", "MSGCODE", "1001"));
  EXPECT_EQ(getString(file_, "DRVMSG", "msgCode", "", 64), "1001");
  EXPECT_EQ(getString(file_, "DRVSPA", "Printing", "", 64), "1");
  EXPECT_EQ(readFile(file_), "[DRVMSG]\r\nmsgCode=1001\r\n[DRVSPA]\r\nPrinting=1\r\n");
}

// Whether a write may happen follows the file's own permission, for a user
// other than the owner of the file and its folder.
class OtherUserWrite : public testing::Test {
 protected:
  // Skips when no second user is available; otherwise the file is made by the running user, whom
  // the later checks expect as owner uid 0.
  void SetUp() override {
    if (!testing_support::canActAsOtherUser()) {
      GTEST_SKIP() << "needs root to act as a second user (CI runs tests as root)";
    }
    testing_support::openFoldersUpTo(folder_.path(), folder_.path().parent_path());
    writeFile(file_, "[S]\r\nk=1\r\n[T]\r\nend=1\r\n");
  }
  // Writes k=value as the second user; the write's result.
  bool writeAsOtherUser(const std::string& value) {
    // runAsOtherUser returns the callback's int, so the bool goes through as 1 or 0 and is
    // compared back.
    return testing_support::runAsOtherUser(
               [&] { return writeString(file_, "S", "k", value) ? 1 : 0; }) == 1;
  }
  // EXPECT_EQ is used here because ASSERT cannot return from a function that returns a value; a
  // failed stat leaves a zeroed struct.
  struct stat statOf() {
    struct stat st {};
    EXPECT_EQ(::stat(file_.c_str(), &st), 0);
    return st;
  }
  TempFolder folder_;
  std::filesystem::path file_ = folder_ / "x.ini";
};

TEST_F(OtherUserWrite, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
  // The second user may not add files to the 0755 folder, so the write goes into the file itself:
  // inode, owner and mode all stay.
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(file_.c_str(), 0666), 0);
  auto before = statOf();
  EXPECT_TRUE(writeAsOtherUser("22"));
  EXPECT_EQ(readFile(file_), "[S]\r\nk=22\r\n[T]\r\nend=1\r\n");
  EXPECT_TRUE(writeAsOtherUser(""));  // shorter: the rest is cut off
  EXPECT_EQ(readFile(file_), "[S]\r\nk=\r\n[T]\r\nend=1\r\n");
  auto after = statOf();
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
}

TEST_F(OtherUserWrite, AFileTheUserMayNotWriteIsNeverReplacedInAWritableFolder) {
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);  // owner write set, but not for this user
  auto before = statOf();
  // The folder would allow a replacement, but the file's own bits deny this user, so the write
  // fails and the file is untouched.
  EXPECT_FALSE(writeAsOtherUser("2"));
  EXPECT_EQ(readFile(file_), "[S]\r\nk=1\r\n[T]\r\nend=1\r\n");
  auto after = statOf();
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
}

TEST_F(OtherUserWrite, AFileOfAnotherOwnerKeepsItsOwner) {
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(file_.c_str(), 0666), 0);
  // The folder and the file are open to all; the write succeeds and the owner and group stay
  // root's.
  EXPECT_TRUE(writeAsOtherUser("3"));
  EXPECT_EQ(readFile(file_), "[S]\r\nk=3\r\n[T]\r\nend=1\r\n");
  auto after = statOf();
  EXPECT_EQ(after.st_uid, 0u) << "a replacement would have belonged to the writer";
  EXPECT_EQ(after.st_gid, 0u);
}

// In-place writes of values of changing length, read all the while: every
// read sees the whole file, its first and its last key.
TEST_F(OtherUserWrite, InPlaceWritesAreNeverSeenTorn) {
  // The folder denies replacement, so the writer rewrites x.ini in place with values of 0 to 3000
  // bytes that shrink and grow the file.
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(file_.c_str(), 0666), 0);
  // The forked child does the writes; its exit status carries runAsOtherUser's result, which is 1
  // after the first failed write.
  pid_t writer = ::fork();
  if (writer == 0) {
    int result = testing_support::runAsOtherUser([&] {
      for (int round = 0; round < 300; ++round) {
        auto value = std::string(static_cast<std::size_t>(round % 7) * 500, 'v');
        if (!writeString(file_, "S", "k", value)) return 1;
      }
      return 0;
    });
    // _exit leaves the child without running the parent's gtest teardown and atexit handlers.
    _exit(result);
  }
  int torn = 0;
  int status = 0;
  // Reads go on until the writer exits; each must find T's end=1 after the changing S line, or it
  // counts as torn.
  while (::waitpid(writer, &status, WNOHANG) == 0) {
    if (getString(file_, "T", "end", "", 8) != "1") ++torn;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer failed";
  EXPECT_EQ(torn, 0);
  // The last round is 299, so k holds 299 % 7 * 500 = 5 * 500 = 2500 bytes, which a 4096 buffer
  // fits.
  EXPECT_EQ(getString(file_, "S", "k", "", 4096), std::string(std::size_t{299 % 7 * 500}, 'v'));
}

// Points QZ3317VT_ROOT at the temporary folder and makes its Windows folder; as the test shows,
// the profile calls use Windows/win.ini below it.
class WinIni : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QZ3317VT_ROOT", folder_.path().c_str(), 1);
    std::filesystem::create_directory(folder_ / "Windows");
  }
  // Unset so that later tests do not see the temporary root.
  void TearDown() override { ::unsetenv("QZ3317VT_ROOT"); }
  TempFolder folder_;
};

TEST_F(WinIni, WritesAndReadsThePerUserFile) {
  // writeProfileString takes no path; the file it writes is Windows/win.ini under the root.
  ASSERT_TRUE(platform::profile::writeProfileString("DRVSTM", "StmInUse", "1"));
  EXPECT_EQ(readFile(folder_ / "Windows/win.ini"), "[DRVSTM]\r\nStmInUse=1\r\n");
  EXPECT_EQ(platform::profile::getProfileString("drvstm", "stminuse", "0", 16), "1");
  // The default "0 " comes back as "0", with its trailing blank trimmed.
  EXPECT_EQ(platform::profile::getProfileString("DRVSTM", "PgmCode", "0 ", 16), "0");
}

TEST_F(WinIni, MissingWindowsFolderIsNotCreated) {
  // Without the Windows folder the write fails and does not create the folder.
  std::filesystem::remove(folder_ / "Windows");
  EXPECT_FALSE(platform::profile::writeProfileString("DRVSTM", "StmInUse", "1"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Windows"));
}

}  // namespace

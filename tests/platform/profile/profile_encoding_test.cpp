// The two forms across file encodings: 8-bit files in code page 936, UTF-16LE
// files with the mark FF FE, and marks that are not recognised.
#include <gtest/gtest.h>

#include <string>

#include "profile/profile.h"
#include "tests/support/temp_root.h"

namespace {

using namespace std::string_view_literals;
using platform::profile::getIntW;
using platform::profile::getString;
using platform::profile::getStringW;
using platform::profile::writeString;
using platform::profile::writeStringW;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::utf16File;
using testing_support::writeFile;

// A buffer size far above any value in these files, so reads through readW are never shortened by
// the size limit; only the cut test passes smaller sizes.
constexpr std::size_t kLarge = 65536;

// 中文 键 值 in code page 936.
constexpr std::string_view kZhongWen = "\xd6\xd0\xce\xc4";
constexpr std::string_view kJian = "\xbc\xfc";
constexpr std::string_view kZhi = "\xd6\xb5";

// Each test gets a fresh temporary folder in which x.ini does not exist yet; most tests first fill
// it with writeFile.
class Encodings : public testing::Test {
 protected:
  // Reads through the UTF-16 form with the default u"DEF", so a key that is not found shows as DEF
  // rather than as an empty string.
  std::u16string readW(std::u16string_view section, std::u16string_view key,
                       std::size_t size = kLarge) {
    return getStringW(file_, section, key, u"DEF", size);
  }
  TempFolder folder_;
  // folder_ is declared before file_, so it is built first and file_ can be formed from its path.
  std::filesystem::path file_ = folder_ / "x.ini";
};

TEST_F(Encodings, AnsiFileReadsThroughTheUtf16Form) {
  // The file has no FF FE mark, so its bytes are taken as code page 936 and reach the UTF-16 reads
  // as 中文, 键 and 值.
  writeFile(file_, "[" + std::string(kZhongWen) + "]\r\n" + std::string(kJian) + "=" +
                        std::string(kZhi) + "\r\n[DrvMsg]\r\nmsgCode=44114\r\n");
  EXPECT_EQ(readW(u"中文", u"键"), u"值");
  EXPECT_EQ(readW(u"DRVMSG", u"MSGCODE"), u"44114");  // ASCII folds
  // getIntW parses the same value as a number; -1 would come back only if the key were not found.
  EXPECT_EQ(getIntW(file_, u"DRVMSG", u"msgCode", -1), 44114);
}

TEST_F(Encodings, Utf16FileReadsThroughBothForms) {
  // The value ` "值 " ` is trimmed of its outer blanks and loses one pair of quotes, leaving the
  // blank inside the quotes: 值 followed by a blank.
  writeFile(file_, utf16File(u"[中文]\r\n键= \"值 \" \r\nn=-12x\r\n"));
  EXPECT_EQ(readW(u"中文", u"键"), u"值 ");
  EXPECT_EQ(getIntW(file_, u"中文", u"N", 5), -12);
  std::string section(kZhongWen);
  // On a UTF-16 file the 8-bit form gets the same value in code page 936 bytes, so it equals kZhi
  // with the inner blank kept.
  EXPECT_EQ(getString(file_, section, kJian, "DEF", kLarge), std::string(kZhi) + " ");
}

TEST_F(Encodings, Utf16FormFoldsAsciiOnly) {
  // É and é differ outside ASCII, so the first lookup misses and returns DEF, while Abc and aBC
  // match.
  writeFile(file_, utf16File(u"[S]\r\nÉ=1\r\nAbc=2\r\n"));
  EXPECT_EQ(readW(u"s", u"é"), u"DEF");
  EXPECT_EQ(readW(u"s", u"aBC"), u"2");
}

TEST_F(Encodings, Utf16ValueIsCutInCodeUnits) {
  writeFile(file_, utf16File(u"[S]\r\nk=中文字\r\n"));
  // The size counts one unit for a terminator, as these results show: 3 gives two characters and 1
  // gives none.
  EXPECT_EQ(readW(u"S", u"k", 3), u"中文");
  EXPECT_EQ(readW(u"S", u"k", 1), u"");
}

TEST_F(Encodings, MarkOnlyFileTakesUtf16Writes) {
  // A file holding only the two mark bytes counts as UTF-16, so the new section and key are added
  // in UTF-16LE.
  writeFile(file_, "\xFF\xFE");
  ASSERT_TRUE(writeStringW(file_, u"S", u"键", u"值"));
  EXPECT_EQ(readFile(file_), utf16File(u"[S]\r\n键=值\r\n"));
}

TEST_F(Encodings, AnsiWriteToMarkOnlyFileIsUtf16) {
  writeFile(file_, "\xFF\xFE");
  // The 8-bit names and value are taken as code page 936, so the file ends up with the same bytes
  // a UTF-16 write makes.
  ASSERT_TRUE(writeString(file_, "S", kJian, kZhi));
  EXPECT_EQ(readFile(file_), utf16File(u"[S]\r\n键=值\r\n"));
}

TEST_F(Encodings, WritesKeepAUtf16FileUtf16) {
  // Each write keeps the encoding: k is updated in place with s and K matched without case, j goes
  // after S's last key, and T is a new section at the end.
  writeFile(file_, utf16File(u"; head\r\n[S]\r\nk=1\r\n"));
  ASSERT_TRUE(writeStringW(file_, u"s", u"K", u"二"));
  ASSERT_TRUE(writeString(file_, "S", "j", "2"));
  ASSERT_TRUE(writeStringW(file_, u"T", u"t", u"3"));
  EXPECT_EQ(readFile(file_), utf16File(u"; head\r\n[S]\r\nk=二\r\nj=2\r\n[T]\r\nt=3\r\n"));
}

TEST_F(Encodings, ValueWithALineEndIsRefusedInBothFormsOnAUtf16File) {
  const std::string before = utf16File(u"[S]\r\nk=1\r\n");
  writeFile(file_, before);
  // Both forms refuse a value holding a line end, and the file's bytes stay as they were.
  EXPECT_FALSE(writeStringW(file_, u"S", u"k", u"二\r\n[DRVCMD]"));
  EXPECT_FALSE(writeString(file_, "S", "k", "2\n[DRVCMD]"));
  EXPECT_EQ(readFile(file_), before);
}

TEST_F(Encodings, OddLastByteOfAUtf16FileIsKept) {
  // The trailing odd byte is no whole code unit; the read ignores it, and the rewrite keeps it
  // after the last line.
  writeFile(file_, utf16File(u"[S]\r\nk=1\r\n") + "\x41");
  EXPECT_EQ(readW(u"S", u"k"), u"1");
  ASSERT_TRUE(writeStringW(file_, u"S", u"k", u"2"));
  EXPECT_EQ(readFile(file_), utf16File(u"[S]\r\nk=2\r\n") + "\x41");
}

TEST_F(Encodings, Utf16WriteToAnsiFileConvertsTo936) {
  writeFile(file_, "[S]\r\nk=1\r\n");
  ASSERT_TRUE(writeStringW(file_, u"S", u"键", u"值"));
  ASSERT_TRUE(writeStringW(file_, u"S", u"k", u"\U0001F600"));  // not in 936
  // The emoji value becomes ?, and the new key 键 went in after k, so k's line comes first.
  EXPECT_EQ(readFile(file_), "[S]\r\nk=?\r\n" + std::string(kJian) + "=" + std::string(kZhi) +
                                  "\r\n");
}

// An 8-bit file is read through code page 936, so a UTF-16 name it cannot
// hold would be written as "?" and never be found again: refused. A UTF-16
// file holds it.
TEST_F(Encodings, Utf16NameOutside936IsRefusedOnAnAnsiFileOnly) {
  writeFile(file_, "[S]\r\nk=1\r\n");
  EXPECT_FALSE(writeStringW(file_, u"S", u"\U0001F600", u"v"));
  EXPECT_FALSE(writeStringW(file_, u"\u0e01", u"k", u"v"));
  EXPECT_EQ(readFile(file_), "[S]\r\nk=1\r\n");

  writeFile(file_, utf16File(u"[S]\r\nk=1\r\n"));
  // On a UTF-16 file the same name is stored as it is and read back.
  ASSERT_TRUE(writeStringW(file_, u"S", u"\U0001F600", u"v"));
  EXPECT_EQ(readW(u"S", u"\U0001F600"), u"v");
}

// The 8-bit form keeps its own name rules on a UTF-16 file, and the UTF-16
// form its rules on either file.
TEST_F(Encodings, RefusedNamesAreRefusedInEveryEncoding) {
  const std::string utf16 = utf16File(u"[S]\r\nk=1\r\n");
  writeFile(file_, utf16);
  // E8 alone is refused by the 8-bit rules even though this file is UTF-16.
  EXPECT_FALSE(writeString(file_, "\xE8"sv, "k", "v"));
  EXPECT_FALSE(writeString(file_, "S", "a=b", "v"));
  EXPECT_FALSE(writeStringW(file_, u"A]B", u"k", u"v"));
  EXPECT_FALSE(writeStringW(file_, u"S", u"k\r", u"v"));
  EXPECT_EQ(readFile(file_), utf16);
  writeFile(file_, "[S]\r\n");
  // A leading blank in a section name is refused by the UTF-16 form on an 8-bit file too.
  EXPECT_FALSE(writeStringW(file_, u" S", u"k", u"v"));
  EXPECT_EQ(readFile(file_), "[S]\r\n");
}

TEST_F(Encodings, Utf16WriteMakesAnAnsiFile) {
  // With no file yet, the UTF-16 form creates an 8-bit file in code page 936, not a UTF-16 one.
  ASSERT_TRUE(writeStringW(file_, u"中文", u"k", u"值"));
  EXPECT_EQ(readFile(file_), "[" + std::string(kZhongWen) + "]\r\nk=" + std::string(kZhi) +
                                  "\r\n");
}

TEST_F(Encodings, Utf8MarkIsNotRecognised) {
  writeFile(file_, "\xEF\xBB\xBF[S]\r\nk=v\r\n");
  EXPECT_EQ(readW(u"S", u"k"), u"DEF");  // the first line is no header
  EXPECT_EQ(getString(file_, "S", "k", "DEF", kLarge), "DEF");
  // As that [S] is never found, the write adds a new [S] section at the end and keeps the mark and
  // the old lines.
  ASSERT_TRUE(writeString(file_, "S", "k", "2"));
  EXPECT_EQ(readFile(file_), "\xEF\xBB\xBF[S]\r\nk=v\r\n[S]\r\nk=2\r\n");
}

TEST_F(Encodings, Utf16BigEndianMarkIsNotRecognised) {
  // Only FF FE marks UTF-16; with FE FF at the start neither form finds the key.
  writeFile(file_, "\xFE\xFF\0[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n"sv);
  EXPECT_EQ(readW(u"S", u"k"), u"DEF");
  EXPECT_EQ(getString(file_, "S", "k", "DEF", kLarge), "DEF");
}

}  // namespace

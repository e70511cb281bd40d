// qz3317vt-root init: the folders the driver's installation would make,
// made once and reported, under DIR or the programs' own root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder without the root layout.
class RootTool : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place and makes the folder, so the pattern must be a writable
  // buffer; the function returns the made folder's path.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qz3317vt-root-XXXXXX").string();
    scratch_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(scratch_); }

  // init runs the tool with "init" plus the given words and sets QZ3317VT_ROOT to envRoot, so when
  // no DIR word is given the tool works under envRoot.
  testing_support::RunResult init(const std::vector<std::string>& words,
                                  const fs::path& envRoot) const {
    std::vector<std::string> argv{QZ_ROOT_TOOL, "init"};
    argv.insert(argv.end(), words.begin(), words.end());
    return testing_support::runProgram(argv, {{"QZ3317VT_ROOT", envRoot.string()}});
  }

  // report builds the expected output: one line per folder, made of the verb, the full path and
  // its role in parentheses after two spaces, in this order, followed by the resource file. Verbs
  // are padded to seven characters; on a first run the folders' "made   " becomes "placed " for
  // the file, while "exists " is kept as is.
  static std::string report(const fs::path& root, const char* verb) {
    auto line = [&](const char* folder, const char* role) {
      return std::string(verb) + (root / folder).string() + "  (" + role + ")\n";
    };
    return line("Program Files/VARN/QZ3317VT",
                "the record folder: the exchange file and the driver's records") +
           line("ProgramData/VARN/QZ3317VT",
                "the common application-data folder: the usage log database") +
           line("Windows", "the Windows folder: win.ini") +
           line("Windows/System32/spool/drivers/x64/3",
                "the printer-driver directory: the resource texts") +
           (std::string(verb) == "made   " ? "placed " : verb) +
           (root / "Windows/System32/spool/drivers/x64/3/QZ3317VT_RES.DAT").string() +
           "  (the resource texts: status messages, consumables web site)\n";
  }

  fs::path scratch_;
};

TEST_F(RootTool, MakesTheLayoutOnceAndSaysSo) {
  auto root = scratch_ / "root";
  auto first = init({}, root);
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, report(root, "made   "));
  EXPECT_EQ(first.err, "");
  // A second run over the made layout still exits 0 and reports "exists " on every line, the file
  // included.
  auto second = init({}, root);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.out, report(root, "exists "));
}

// The layout is what the programs and the test roots use.
TEST_F(RootTool, MakesWhatATestRootHas) {
  auto root = scratch_ / "root";
  ASSERT_EQ(init({}, root).exitCode, 0);
  // TempRoot serves as the reference layout: every entry found under it must be a folder at the
  // same relative place in the made root.
  testing_support::TempRoot reference;
  for (const auto& entry : fs::recursive_directory_iterator(reference.path())) {
    EXPECT_TRUE(fs::is_directory(root / entry.path().lexically_relative(reference.path())))
        << entry.path();
  }
}

TEST_F(RootTool, PlacesTheShippedResourceTextsAndKeepsOnesThere) {
  auto root = scratch_ / "root";
  ASSERT_EQ(init({}, root).exitCode, 0);
  auto placed = root / "Windows/System32/spool/drivers/x64/3/QZ3317VT_RES.DAT";
  // The placed file must be a byte-for-byte copy of the shipped resource file.
  EXPECT_EQ(testing_support::readFile(placed), testing_support::readFile(QZ_SHIPPED_RESOURCES));
  // After the file is changed, a further init must leave it as it is.
  testing_support::writeFile(placed, "[FW_MSG]\nV_READY=mine\n");
  ASSERT_EQ(init({}, root).exitCode, 0);
  EXPECT_EQ(testing_support::readFile(placed), "[FW_MSG]\nV_READY=mine\n");
}

TEST_F(RootTool, DirWinsOverTheEnvironmentAndMayBeRelative) {
  auto envRoot = scratch_ / "env";
  // The shell takes $0 and $1 from the words after the script: it changes into scratch_, then runs
  // the tool with the relative DIR "given". The layout must land under scratch_/given, and the
  // environment's root must never be made.
  auto run = testing_support::runProgram(
      {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" init given", scratch_.string(), QZ_ROOT_TOOL},
      {{"QZ3317VT_ROOT", envRoot.string()}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, report(scratch_ / "given", "made   "));
  EXPECT_FALSE(fs::exists(envRoot));
}

TEST_F(RootTool, AFileInTheWayIsReportedAndTheRestStillMade) {
  auto root = scratch_ / "root";
  fs::create_directories(root);
  // A plain file named Windows blocks that folder. The tool must report it and exit 1, yet still
  // make the Program Files and ProgramData folders.
  testing_support::writeFile(root / "Windows", "not a folder");
  auto run = init({}, root);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("qz3317vt-root: cannot make " + (root / "Windows").string()),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::is_directory(root / "Program Files/VARN/QZ3317VT"));
  EXPECT_TRUE(fs::is_directory(root / "ProgramData/VARN/QZ3317VT"));
}

TEST_F(RootTool, OtherWordsAreAUsageError) {
  // No command, an unknown command, two DIR words and an empty DIR must each exit 2 with the
  // single usage line, and none of them may make the environment root.
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{QZ_ROOT_TOOL}, {QZ_ROOT_TOOL, "make"},
        {QZ_ROOT_TOOL, "init", "a", "b"}, {QZ_ROOT_TOOL, "init", ""}}) {
    auto run = testing_support::runProgram(argv, {{"QZ3317VT_ROOT", (scratch_ / "r").string()}});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "usage: qz3317vt-root init [DIR]\n");
  }
  EXPECT_FALSE(fs::exists(scratch_ / "r"));
}

}  // namespace

// Every program and tool answers "--help" and "--version" the same way, and
// only when one of them is the whole command line: then it prints, exits 0
// and leaves the root as it found it; anything longer keeps the program's
// own meaning. Each survives a standard output without a reader.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "program_list.h"
#include "tests/support/case_names.h"
#include "tests/support/process.h"
#include "tests/support/temp_root.h"

namespace {

using testing_support::runProgram;

struct Program {
  const char* name;
  const char* path;
};

// Every program of the build's program list (qz_program).
const Program kPrograms[] = {QZ_PROGRAM_LIST};

// Every entry under `folder`, to see that a run left it alone.
std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    entries.push_back(entry.path().lexically_relative(folder).string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

class ProgramInfo : public ::testing::TestWithParam<Program> {
 protected:
  testing_support::RunResult run(const std::vector<std::string>& words) {
    std::vector<std::string> argv{GetParam().path};
    argv.insert(argv.end(), words.begin(), words.end());
    return runProgram(argv, {{"QZ3317VT_ROOT", root.path().string()}, {"QZ3317VT_USB", "sim"}});
  }
  testing_support::TempRoot root;
};

TEST_P(ProgramInfo, HelpPrintsUsageAndTouchesNothing) {
  auto before = entriesOf(root.path());
  auto help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with(std::string("usage: ") + GetParam().name)) << help.out;
  EXPECT_NE(help.out.find("--help and --version are taken only as the whole command line"),
            std::string::npos);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(entriesOf(root.path()), before) << "no lock, no win.ini, no folder";
}

TEST_P(ProgramInfo, VersionPrintsNameAndVersion) {
  auto version = run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string(GetParam().name) + " " + QZ_VERSION + "\n");
  EXPECT_EQ(version.err, "");
}

// Each main protects its standard streams before it writes a byte: with
// standard output and error a pipe whose reader has gone, the answer is
// lost but the run still ends with its own exit code, not by SIGPIPE.
TEST_P(ProgramInfo, AnswersIntoAPipeWithoutAReaderAndExitsNormally) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(ends[1], STDOUT_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    ::setenv("QZ3317VT_ROOT", root.path().c_str(), 1);
    const char* argv[] = {GetParam().path, "--version", nullptr};
    ::execv(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  ::close(ends[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

INSTANTIATE_TEST_SUITE_P(Every, ProgramInfo, ::testing::ValuesIn(kPrograms),
                         testing_support::CaseNameFrom<&Program::name>{});

// The driver's words keep their meaning when "--help" is not alone.
TEST(ProgramInfoOnlyAlone, TheMonitorRunsItsModeAfterAHelpWord) {
  testing_support::TempRoot root;
  auto run = runProgram({QZ_MONITOR, "--help", "JBG"}, {{"QZ3317VT_ROOT", root.path().string()},
                                                       {"QZ3317VT_USB", "sim"}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(testing_support::readFile(root.winIni()),
            "[DRVSTM]\r\nStmInUse=0\r\nConnect=1\r\nPgmCode=0\r\n");
}

TEST(ProgramInfoOnlyAlone, TheRecorderTakesAHelpWordAsAnUnknownLogWord) {
  testing_support::TempRoot root;
  auto run = runProgram({QZ_RECORDER, "--help", "PrintLog"},
                        {{"QZ3317VT_ROOT", root.path().string()}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("log word \"--help PrintLog\" not recognised"), std::string::npos)
      << run.err;
}

TEST(ProgramInfoOnlyAlone, AToolTakesHelpWithMoreWordsAsAUsageError) {
  testing_support::TempRoot root;
  auto run = runProgram({QZ_ROOT_TOOL, "--help", "init"}, {{"QZ3317VT_ROOT", root.path().string()}});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "usage: qz3317vt-root init [DIR]\n");
}

}  // namespace

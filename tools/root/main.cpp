// qz3317vt-root: makes the folders under a root that the driver's
// installation would make on Windows, so the programs have somewhere to
// read and write.
//
//   qz3317vt-root init [DIR]
//
// DIR defaults to the root the programs use ($QZ3317VT_ROOT, else
// ${XDG_DATA_HOME:-$HOME/.local/share}/qz3317vt). Making what exists is
// not an error: each folder is reported as made or already there. The
// resource texts shipped with the programs (QZ3317VT_RES.DAT, found in
// share/qz3317vt beside the program's bin folder, else where cmake
// --install put them) are placed in the printer-driver directory unless
// one is there already.
// Exit code: 0 success, 1 when a folder cannot be made, 2 usage error.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/program_info.h"
#include "base/standard_streams.h"
#include "tools/root/root_setup.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr std::string_view kUsageText = "usage: qz3317vt-root init [DIR]\n";

constexpr std::string_view kHelpText =
    "Makes the folders of a root, the folder that stands for the Windows system\n"
    "drive: the record folder, the common application-data folder, the Windows\n"
    "folder and the printer-driver directory. DIR defaults to $QZ3317VT_ROOT,\n"
    "else ${XDG_DATA_HOME:-$HOME/.local/share}/qz3317vt. Folders that exist are\n"
    "left as they are. The shipped resource texts QZ3317VT_RES.DAT go into the\n"
    "printer-driver directory unless one is there. Then qz3317vt-logdb init\n"
    "makes the usage log database.\n"
    "Exit code: 0 success, 1 when a folder cannot be made, 2 usage error.\n"
    "--help and --version are taken only as the whole command line.\n";

// "made" or "exists" and the path and role of each step; a failure as a
// problem line.
int report(const rootsetup::Step& step, std::string_view madeWord) {
  if (step.outcome == rootsetup::Outcome::Failed) {
    platform::base::reportProblem(step.problem);
    return kFailed;
  }
  std::cout << (step.outcome == rootsetup::Outcome::Made ? madeWord : "exists ") << step.path.string() << "  ("
            << step.role << ")\n";
  return kOk;
}

int init() {
  int result = kOk;
  for (const auto& step : rootsetup::makeRootFolders()) {
    if (report(step, "made   ") != kOk) result = kFailed;
  }
  if (report(rootsetup::placeResourceTexts(), "placed ") != kOk) result = kFailed;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  platform::base::protectStandardStreams();
  if (platform::base::answerInfoRequest(argc, argv, "qz3317vt-root",
                                        std::string(kUsageText) + std::string(kHelpText))) {
    return 0;
  }
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty() || args[0] != "init" || args.size() > 2 ||
      (args.size() == 2 && args[1].empty())) {
    std::cerr << kUsageText;
    return kUsage;
  }
  // The folder lookups read the root from the environment at each call.
  if (args.size() == 2) {
    ::setenv("QZ3317VT_ROOT", std::filesystem::absolute(args[1]).c_str(), 1);
  }
  return init();
}

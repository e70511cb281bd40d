// The root's folders and resource texts; see root_setup.h.
#include "tools/root/root_setup.h"

#include <optional>
#include <system_error>

#include "base/folders.h"

namespace rootsetup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kResourceName = "QZ3317VT_RES.DAT";

struct Folder {
  fs::path path;
  std::string_view role;
};

// The layout, from the same lookups the programs make.
std::vector<Folder> layout() {
  namespace base = platform::base;
  return {
      {base::programFilesFolder() / "VARN" / "QZ3317VT",
       "the record folder: the exchange file and the driver's records"},
      {base::commonAppDataFolder() / "VARN" / "QZ3317VT",
       "the common application-data folder: the usage log database"},
      {base::windowsFolder(), "the Windows folder: win.ini"},
      {base::printerDriverFolder() / "3", "the printer-driver directory: the resource texts"},
  };
}

// The shipped resource texts: beside the program (an install or the build
// tree: <bin>/../share/qz3317vt), else where the install put them.
std::optional<fs::path> shippedResourceTexts() {
  std::error_code error;
  auto program = fs::read_symlink("/proc/self/exe", error);
  std::vector<fs::path> candidates;
  // With the program at /opt/x/bin/qz3317vt-root, this candidate is
  // /opt/x/share/qz3317vt/QZ3317VT_RES.DAT. When /proc/self/exe cannot be read, only the install
  // directory is tried.
  if (!error) candidates.push_back(program.parent_path().parent_path() / "share/qz3317vt" / kResourceName);
  candidates.push_back(fs::path(QZ_SHIPPED_DATA_DIR) / kResourceName);
  for (const auto& candidate : candidates) {
    // With an error_code, a failed check counts as false, so a missing candidate just moves on to
    // the next.
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::vector<Step> makeRootFolders() {
  std::vector<Step> steps;
  for (auto& folder : layout()) {
    std::error_code error;
    // create_directories returns false for a folder that already exists, which is reported as
    // Existed.
    bool made = fs::create_directories(folder.path, error);
    Step step{folder.path, folder.role, made ? Outcome::Made : Outcome::Existed, {}};
    // The directory check also catches a path that exists as a file, reported as "not a folder"
    // when no error code was set.
    if (error || !fs::is_directory(folder.path)) {
      step.outcome = Outcome::Failed;
      step.problem = "cannot make " + folder.path.string() + ": " + (error ? error.message() : "not a folder");
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

Step placeResourceTexts() {
  Step step{platform::base::printerDriverFolder() / "3" / kResourceName,
            "the resource texts: status messages, consumables web site", Outcome::Existed, {}};
  std::error_code error;
  // Any existing entry counts as placed and is never replaced. If exists itself fails, it returns
  // false and the copy is tried.
  if (fs::exists(step.path, error)) return step;
  // Failed is set first, so each problem branch below leaves it failed, and only a successful copy
  // turns it into Made.
  step.outcome = Outcome::Failed;
  auto shipped = shippedResourceTexts();
  if (!shipped) {
    step.problem = "no shipped " + std::string(kResourceName) + " beside the program or in " + QZ_SHIPPED_DATA_DIR;
  } else if (!fs::copy_file(*shipped, step.path, error)) {
    step.problem = "cannot place " + step.path.string() + ": " + error.message();
  } else {
    step.outcome = Outcome::Made;
  }
  return step;
}

}  // namespace rootsetup

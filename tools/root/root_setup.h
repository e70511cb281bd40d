// What the driver's installation makes under a root, made on demand: the
// folders the programs read and write, and the shipped resource texts in
// the printer-driver directory. qz3317vt-root init and the bridge's first
// start both use it. Nothing that exists is touched.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace rootsetup {

enum class Outcome { Made, Existed, Failed };

// One thing of the root: where it is, what it is for, and what became of it
// (with the reason when it failed).
struct Step {
  std::filesystem::path path;
  std::string_view role;
  Outcome outcome;
  std::string problem;
};

// Makes the record folder, the common application-data folder, the Windows
// folder and the printer-driver directory of the root the programs use.
std::vector<Step> makeRootFolders();

// Copies the shipped QZ3317VT_RES.DAT (beside the program's bin folder,
// else where the install put it) into the printer-driver directory unless
// one is there: a driver's own, or texts the user edited, stay.
Step placeResourceTexts();

}  // namespace rootsetup

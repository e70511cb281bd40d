// The root a first start needs; see first_run.h.
#include "bridge/first_run.h"

#include <filesystem>
#include <system_error>

#include "database/database.h"
#include "logrecorder/logdb/log_admin.h"
#include "logrecorder/record_paths.h"
#include "tools/root/root_setup.h"
#include "text/codepage.h"

namespace bridge {
namespace {

// A step with any other outcome, such as one that was already there, logs nothing. That keeps
// later starts quiet.
void noteStep(const rootsetup::Step& step, BridgeLog& log) {
  if (step.outcome == rootsetup::Outcome::Made)
    log.note("made " + step.path.string() + " (" + std::string(step.role) + ")");
  else if (step.outcome == rootsetup::Outcome::Failed)
    log.note(step.problem);
}

void makeLogDatabase(BridgeLog& log) {
  auto file = logrecorder::logDatabasePath();
  std::error_code error;
  // When existence cannot be determined, no database is attempted.
  if (std::filesystem::exists(file, error) || error) return;
  try {
    logdb::initLogDatabase(file);
    log.note("made the usage log database " + file.string());
  } catch (const platform::database::CDaoException& failure) {
    // The failure's description is converted from UTF-16 before logging.
    log.note("cannot make the usage log database " + file.string() + ": " +
             platform::text::utf16ToUtf8(failure.description()));
  }
}

}  // namespace

void prepareRoot(BridgeLog& log) {
  // Folders are made first. Each step's outcome is logged, and a failure stops none of the
  // following steps.
  for (const auto& step : rootsetup::makeRootFolders()) noteStep(step, log);
  noteStep(rootsetup::placeResourceTexts(), log);
  makeLogDatabase(log);
}

}  // namespace bridge

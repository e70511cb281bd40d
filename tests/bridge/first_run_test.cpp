// The bridge's first start in an empty root: the folders, the shipped
// resource texts and a usage log database with its tables; a later start
// leaves what is there alone, and a root that cannot be made is reported,
// not fatal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "bridge/first_run.h"
#include "database/database.h"
#include "logrecorder/logdb/log_admin.h"
#include "logrecorder/record_paths.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

class FirstRun : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("QZ3317VT_ROOT", root.c_str(), 1); }

  // Runs the first-start preparation; returns what the bridge's log said.
  std::string prepare() {
    ::testing::internal::CaptureStderr();
    bridge::BridgeLog log;
    bridge::prepareRoot(log);
    return ::testing::internal::GetCapturedStderr();
  }

  fs::path resourceTexts() const { return root / "Windows/System32/spool/drivers/x64/3/QZ3317VT_RES.DAT"; }
  fs::path database() const { return root / "ProgramData/VARN/QZ3317VT/QZ3317VT.MDB"; }

  testing_support::TempFolder folder;
  fs::path root = folder / "root";
};

TEST_F(FirstRun, MakesTheRootTheDriverInstallationWouldHaveMade) {
  auto said = prepare();

  for (const char* sub : {"Program Files/VARN/QZ3317VT", "ProgramData/VARN/QZ3317VT", "Windows"})
    EXPECT_TRUE(fs::is_directory(root / sub)) << sub;
  EXPECT_EQ(readFile(resourceTexts()), readFile(QZ_SHIPPED_RESOURCES));
  // The database opens with the recorder's password and has its tables.
  platform::database::CDaoDatabase db;
  db.open(database(), false, true, logrecorder::kLogDatabaseConnect);
  for (const char16_t* table : {u"PRINTDOC", u"PRINTDOC_NET", u"ScanLog", u"ScanLog_NET", u"CopyLog"}) {
    std::ostringstream rows;
    EXPECT_NO_THROW(logdb::listTable(db, table, rows));
    EXPECT_NE(rows.str().find("0 rows"), std::string::npos) << rows.str();
  }
  EXPECT_NE(said.find("made the usage log database " + database().string()), std::string::npos) << said;
  EXPECT_NE(said.find("made " + resourceTexts().string()), std::string::npos) << said;
}

TEST_F(FirstRun, LaterStartsLeaveWhatIsThereAlone) {
  prepare();
  writeFile(resourceTexts(), "[FW_MSG]\nV_READY=mine\n");
  auto databaseBytes = readFile(database());

  EXPECT_EQ(prepare(), "");
  EXPECT_EQ(readFile(resourceTexts()), "[FW_MSG]\nV_READY=mine\n");
  EXPECT_EQ(readFile(database()), databaseBytes);
}

TEST_F(FirstRun, ARootThatCannotBeMadeIsReportedAndTheBridgeGoesOn) {
  writeFile(root, "a file where the root should be");

  auto said = prepare();

  EXPECT_NE(said.find("cannot make"), std::string::npos) << said;
  EXPECT_EQ(readFile(root), "a file where the root should be");
}

}  // namespace

// The bridge's background syncs of the central store: when they start,
// that one runs at a time, and that nothing starts without a remembered
// server. Time is handed in; the syncs are counted, not run.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "bridge/sync_starter.h"
#include "logrecorder/logdb/sync_state.h"
#include "logrecorder/record_paths.h"
#include "tests/support/temp_root.h"

namespace bridge {
namespace {

using namespace std::chrono_literals;

class SyncStarterTest : public ::testing::Test {
 protected:
  SyncStarterTest() { testing_support::writeFile(logrecorder::logDatabasePath(), "rows"); }

  SyncStarter starter(platform::base::SteadyTime now) {
    return SyncStarter(now, SyncStarter::kPeriod, [this] {
      started_.push_back(nextPid_);
      return nextPid_++;
    }, [this](int pid) { return pid < running_from_; });
  }

  // A recorded row: the database file changes.
  void record() {
    auto file = logrecorder::logDatabasePath();
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + 1s);
  }

  testing_support::TempRoot root_;
  std::vector<int> started_;
  int nextPid_ = 100;
  int running_from_ = 1000;  // syncs with a pid from here on still run
};

TEST_F(SyncStarterTest, WithoutARememberedServerNothingStarts) {
  platform::base::SteadyTime t0{};
  auto sync = starter(t0);
  sync.tick(t0);
  record();
  sync.tick(t0 + 1s);
  sync.tick(t0 + 11min);
  EXPECT_TRUE(started_.empty());
}

TEST_F(SyncStarterTest, SyncsStartAtOnceAfterEachRecordAndEveryTenMinutesOneAtATime) {
  ASSERT_TRUE(logdb::rememberServer("host=127.0.0.1 dbname=usage"));
  platform::base::SteadyTime t0{};
  auto sync = starter(t0);
  sync.tick(t0);
  EXPECT_EQ(started_, (std::vector<int>{100})) << "the bridge's start catches up";
  sync.tick(t0 + 1s);
  EXPECT_EQ(started_.size(), 1u) << "nothing new";

  record();
  sync.tick(t0 + 2s);
  EXPECT_EQ(started_, (std::vector<int>{100, 101})) << "a record is synced at once";

  running_from_ = 101;  // the sync 101 takes long; records arrive meanwhile
  record();
  sync.tick(t0 + 3s);
  record();
  sync.tick(t0 + 4s);
  EXPECT_EQ(started_.size(), 2u) << "one sync at a time";
  running_from_ = 1000;
  sync.tick(t0 + 5s);
  EXPECT_EQ(started_, (std::vector<int>{100, 101, 102})) << "the records of the long sync's time";
  sync.tick(t0 + 6s);
  EXPECT_EQ(started_.size(), 3u);

  sync.tick(t0 + 5s + 10min - 1ms);
  EXPECT_EQ(started_.size(), 3u);
  sync.tick(t0 + 5s + 10min);
  EXPECT_EQ(started_.size(), 4u) << "ten minutes after the last one";
}

}  // namespace
}  // namespace bridge

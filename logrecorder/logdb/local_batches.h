// The rows of the local usage log that a sync sends, read ahead in batches
// on a thread of its own: the local file's decryption and the making of
// COPY text run beside the server's work instead of between its batches.
// At most two batches wait; each batch's query ends before it is handed
// over, so no read of the local file stays open while the server works.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "database/database.h"
#include "logrecorder/logdb/usage_tables.h"

namespace logdb {

// One batch of one table as COPY text for the central columns
// (central_schema.h): each line `prefix` (the workstation and the database
// id, tab-separated and tab-ended), the rowid, the table's columns, the
// day and the pages.
struct LocalBatch {
  const UsageTable* table = nullptr;
  std::string copyData;
  std::size_t rows = 0;
  std::int64_t lastRowid = 0;
};

class LocalBatches {
 public:
  // Reads each table of `from` after its rowid, in order, in batches of at
  // most `limit` rows. Only the reader uses `database` until this object is
  // destroyed.
  LocalBatches(platform::database::CDaoDatabase& database,
               std::vector<std::pair<const UsageTable*, std::int64_t>> from, std::size_t limit,
               std::string prefix);
  LocalBatches(const LocalBatches&) = delete;
  LocalBatches& operator=(const LocalBatches&) = delete;
  // Stops the reader after the batch it reads and waits for it.
  ~LocalBatches();

  // The next batch in table and rowid order; nothing after the last one.
  // Throws, after the batches read before it, what the reader's read threw.
  std::optional<LocalBatch> next();

 private:
  void read();

  platform::database::CDaoDatabase& database_;
  std::vector<std::pair<const UsageTable*, std::int64_t>> from_;
  std::size_t limit_;
  std::string prefix_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<LocalBatch> waiting_;
  std::exception_ptr failure_;
  bool done_ = false;
  bool stop_ = false;
  std::thread reader_;
};

}  // namespace logdb

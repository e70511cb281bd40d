// Reading the local usage log ahead of the sync.
#include "logrecorder/logdb/local_batches.h"

#include "database/query.h"
#include "logrecorder/logdb/log_summary.h"
#include "postgres/connection.h"
#include "text/codepage.h"

namespace logdb {

namespace {

constexpr std::size_t kBatchesAhead = 2;

using platform::postgres::PgValue;

// Pages through the table by rowid: only rows strictly after `after`, in rowid order, at most
// `limit` of them, so the next call can continue from the last rowid read. The rowid comes first,
// then the table's columns in their listed order.
std::u16string localSelect(const UsageTable& table, std::int64_t after, std::size_t limit) {
  std::u16string sql = u"SELECT rowid";
  for (auto column : table.columns) sql += u", \"" + std::u16string(column) + u"\"";
  return sql + u" FROM \"" + std::u16string(table.name) + u"\" WHERE rowid > " +
         platform::text::utf8ToUtf16(std::to_string(after)) + u" ORDER BY rowid LIMIT " +
         platform::text::utf8ToUtf16(std::to_string(limit));
}

std::size_t columnIndex(const UsageTable& table, std::u16string_view column) {
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i] == column) return i;
  }
  return table.columns.size();
}

// Appends one local row (rowid first, then the table's columns) as a COPY
// line.
void appendRow(std::string& data, const UsageTable& table, const std::vector<PgValue>& row,
               const std::string& prefix) {
  data += prefix;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) data += '\t';
    platform::postgres::appendCopyField(data, row[i]);
  }
  // The 1 + skips the rowid at row[0]. The day and the page count are added after the table's own
  // columns, each as NULL when the value is missing or cannot be read.
  const auto& time = row[1 + columnIndex(table, table.time)];
  const auto& pages = row[1 + columnIndex(table, table.pages)];
  auto day = time ? dayOf(*time) : std::nullopt;
  auto count = pages ? pagesOf(*pages) : std::nullopt;
  data += '\t';
  platform::postgres::appendCopyField(data, day);
  data += '\t';
  platform::postgres::appendCopyField(data, count ? PgValue(std::to_string(*count)) : std::nullopt);
  data += '\n';
}

LocalBatch readBatch(platform::database::CDaoDatabase& database, const UsageTable& table,
                     std::int64_t after, std::size_t limit, const std::string& prefix) {
  // The query lives only inside this function, so its read of the local file ends before the batch
  // is returned and handed over.
  platform::database::DatabaseQuery query(database, localSelect(table, after, limit));
  LocalBatch batch;
  batch.table = &table;
  while (query.next()) {
    auto row = query.rowUtf8();
    appendRow(batch.copyData, table, row, prefix);
    // A NULL rowid would read as 0.
    batch.lastRowid = std::stoll(row[0].value_or("0"));
    ++batch.rows;
  }
  return batch;
}

}  // namespace

// reader_ is the last member, so the thread starts only after every member it uses has been
// initialized.
LocalBatches::LocalBatches(platform::database::CDaoDatabase& database,
                           std::vector<std::pair<const UsageTable*, std::int64_t>> from,
                           std::size_t limit, std::string prefix)
    : database_(database), from_(std::move(from)), limit_(limit), prefix_(std::move(prefix)),
      reader_([this] { read(); }) {}

LocalBatches::~LocalBatches() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // Wakes a reader that is waiting for room so that it sees stop_. join then waits while it
  // finishes any batch it is still reading.
  changed_.notify_all();
  reader_.join();
}

void LocalBatches::read() {
  try {
    for (auto [table, after] : from_) {
      for (;;) {
        // The local read runs without holding the mutex, so next() can hand out waiting batches
        // meanwhile.
        auto batch = readBatch(database_, *table, after, limit_, prefix_);
        if (batch.rows == 0) break;
        after = batch.lastRowid;
        std::unique_lock lock(mutex_);
        // Blocks while kBatchesAhead (two) batches are waiting unclaimed.
        changed_.wait(lock, [this] { return stop_ || waiting_.size() < kBatchesAhead; });
        // When stopped, the batch just read is dropped and done_ stays unset; only the
        // destructor's join waits from here.
        if (stop_) return;
        waiting_.push_back(std::move(batch));
        changed_.notify_all();
      }
    }
  } catch (...) {
    // The exception is stored for next() to throw, and the code falls through so that done_ is
    // still set and next() cannot wait forever.
    std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  done_ = true;
  changed_.notify_all();
}

std::optional<LocalBatch> LocalBatches::next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !waiting_.empty() || done_; });
  if (!waiting_.empty()) {
    auto batch = std::move(waiting_.front());
    waiting_.pop_front();
    // Frees a place in the queue, waking a reader that is blocked at the limit.
    changed_.notify_all();
    return batch;
  }
  // Waiting batches go out first. The stored failure is thrown only once none is left, and again
  // on every later call.
  if (failure_) std::rethrow_exception(failure_);
  return std::nullopt;
}

}  // namespace logdb

// The usage log summed in the database: jobs and pages per table, day,
// user, computer and result. Summaries and reports are made from these
// sums, so a million rows come back as a few hundred lines.
//
// The same GROUP BY query runs on both stores. On the local file the day
// and the page count are read from the row's text by the functions qz_day
// (dayOf) and qz_pages (pagesOf), defined on the connection; on the
// central store the sync has put their results into usage_day and
// usage_pages (central_schema.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/database.h"
#include "logrecorder/logdb/usage_tables.h"
#include "postgres/connection.h"

namespace logdb {

struct UsageFact {
  const UsageTable* table = nullptr;
  std::optional<std::string> day;  // YYYY-MM-DD; nothing when the time text has none
  std::string user;                // UTF-8; empty for none (and for copies)
  std::string computer;
  std::string result;
  std::int64_t jobs = 0;
  std::int64_t pages = 0;             // the readable page counts summed
  std::int64_t unreadablePages = 0;   // rows whose page count is no number
};

// Throw platform::database::CDaoException or platform::postgres::PgException.
std::vector<UsageFact> localUsageFacts(platform::database::CDaoDatabase& database);
std::vector<UsageFact> serverUsageFacts(platform::postgres::PgConnection& server);

}  // namespace logdb

// The central store's tables on the PostgreSQL server: the five tables of
// the usage log, each row with the workstation it came from, the id of the
// local database (database_identity.h), its rowid there and the time it
// arrived. The recorder's columns keep their names and their values as the
// text the local database gives; usage_day and usage_pages hold the day
// and page count read from them with the rules of `summary` (dayOf, a
// whole decimal number), so reports over the server group and sum in SQL.
// A row is there once: (database_id, local_rowid) is unique in each table.
#pragma once

#include <string>

#include "logrecorder/logdb/usage_tables.h"

namespace logdb {

// The UTF-8 name of a table, quoted for SQL.
std::string quotedName(std::u16string_view name);

// CREATE TABLE and CREATE INDEX statements for the five tables.
std::string centralSchema();

// The central columns of `table` that the sync fills, in order:
// workstation, database_id, local_rowid, the recorder's columns,
// usage_day, usage_pages. Quoted, separated by ", ".
std::string centralColumns(const UsageTable& table);

}  // namespace logdb

// The central tables, made from the table descriptions.
#include "logrecorder/logdb/central_schema.h"

#include "text/codepage.h"

namespace logdb {

// Each embedded double quote is doubled: a"b becomes "a""b".
std::string quotedName(std::u16string_view name) {
  std::string quoted = "\"";
  for (char c : platform::text::utf16ToUtf8(name)) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// This order must match the order of fields in each row of the COPY data. arrived is left out, so
// the server fills it with now().
std::string centralColumns(const UsageTable& table) {
  std::string columns = "workstation, database_id, local_rowid";
  for (auto column : table.columns) columns += ", " + quotedName(column);
  return columns + ", usage_day, usage_pages";
}

std::string centralSchema() {
  std::string sql;
  for (const auto& table : kUsageTables) {
    auto name = quotedName(table.name);
    auto bare = platform::text::utf16ToUtf8(table.name);
    sql += "CREATE TABLE " + name +
           " (workstation text NOT NULL, database_id uuid NOT NULL, local_rowid bigint NOT NULL, "
           "arrived timestamptz NOT NULL DEFAULT now()";
    for (auto column : table.columns) sql += ", " + quotedName(column) + " text";
    // The unique pair lets a repeated batch skip rows that are already stored. The index serves
    // the grouping by day in reports.
    sql += ", usage_day date, usage_pages bigint, UNIQUE (database_id, local_rowid));\n";
    sql += "CREATE INDEX \"" + bare + "_usage_day\" ON " + name + " (usage_day);\n";
  }
  return sql;
}

}  // namespace logdb

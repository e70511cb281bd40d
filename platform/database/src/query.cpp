// Reading rows of a query as text.
#include "database/query.h"

#include "engine.h"

namespace platform::database {

// Runs one compiled statement on a CDaoDatabase forward only and hands out each row as UTF-16 or
// UTF-8 text. The constructor compiles the SQL and records the column names once; next() steps the
// statement and must have returned true before row() or rowUtf8() read it. Each next() first
// checks through ConnectionAccess that the database is still open on the connection the statement
// was compiled on.
struct DatabaseQuery::Cursor {
  engine::Statement statement;
};

DatabaseQuery::DatabaseQuery(CDaoDatabase& database, std::u16string_view sql)
    : database_(database) {
  auto statement = engine::prepare(ConnectionAccess::handle(database), sql);
  // An empty statement means `sql` held nothing to compile.
  if (!statement) {
    throw CDaoException(DaoErrorKind::Statement, u"The query holds no statement.");
  }
  cursor_ = std::make_unique<Cursor>(Cursor{std::move(statement)});
  int count = sqlite3_column_count(cursor_->statement.get());
  for (int i = 0; i < count; ++i) {
    const void* name = sqlite3_column_name16(cursor_->statement.get(), i);
    // A column without a name is recorded as empty text, so columns_ keeps one entry per result
    // column.
    columns_.emplace_back(name ? static_cast<const char16_t*>(name) : u"");
  }
}

DatabaseQuery::~DatabaseQuery() = default;

bool DatabaseQuery::next() {
  sqlite3* db = ConnectionAccess::handle(database_);
  // A database closed and opened again has a new handle, so a statement compiled on the earlier
  // connection is refused with State.
  if (sqlite3_db_handle(cursor_->statement.get()) != db) {
    throw CDaoException(DaoErrorKind::State, u"The database of this query was closed.");
  }
  int rc = sqlite3_step(cursor_->statement.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  engine::throwError(db, rc);
}

std::vector<std::optional<std::u16string>> DatabaseQuery::row() const {
  std::vector<std::optional<std::u16string>> values;
  for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
    if (sqlite3_column_type(cursor_->statement.get(), i) == SQLITE_NULL) {
      values.emplace_back(std::nullopt);
    } else {
      values.emplace_back(engine::columnText(cursor_->statement.get(), i));
    }
  }
  return values;
}

std::vector<std::optional<std::string>> DatabaseQuery::rowUtf8() const {
  std::vector<std::optional<std::string>> values;
  sqlite3_stmt* statement = cursor_->statement.get();
  for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
    const auto* text = sqlite3_column_text(statement, i);
    if (sqlite3_column_type(statement, i) == SQLITE_NULL || text == nullptr) {
      values.emplace_back(std::nullopt);
    } else {
      // The length comes from sqlite3_column_bytes, so zero bytes inside the text are kept.
      values.emplace_back(std::string(reinterpret_cast<const char*>(text),
                                      static_cast<std::size_t>(sqlite3_column_bytes(statement, i))));
    }
  }
  return values;
}

}  // namespace platform::database

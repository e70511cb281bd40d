// The libpq side of PgConnection: one mapping from libpq states and SQLSTATE
// classes to PgException, and results copied out as text.
#include "postgres/connection.h"

#include <libpq-fe.h>

#include <string>

#include "postgres/connect_options.h"

namespace platform::postgres {

struct PgConnection::Handle {
  explicit Handle(PGconn* opened) : conn(opened) {}
  ~Handle() { PQfinish(conn); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  PGconn* conn;
};

namespace {

struct ResultClear {
  void operator()(PGresult* result) const noexcept { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

// A message as one line: libpq ends its messages with a line feed and may
// add more lines (DETAIL, HINT, an indented hint); they are joined with "; "
// without their indentation.
std::string oneLine(std::string_view text) {
  std::string line;
  bool lineStart = false;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      lineStart = true;
      continue;
    }
    if (lineStart && (c == ' ' || c == '\t')) continue;
    if (lineStart && !line.empty()) line += "; ";
    lineStart = false;
    line += c;
  }
  return line.empty() ? "unknown failure" : line;
}

PgErrorKind kindOf(PGconn* conn, const PGresult* result) {
  if (PQstatus(conn) != CONNECTION_OK) return PgErrorKind::Lost;
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  if (state == nullptr) return PgErrorKind::Other;
  std::string_view code(state);
  if (code.starts_with("23")) return PgErrorKind::Constraint;
  if (code.starts_with("42")) return PgErrorKind::Statement;
  if (code.starts_with("08")) return PgErrorKind::Lost;
  return PgErrorKind::Other;
}

[[noreturn]] void throwFailure(PGconn* conn, const PGresult* result) {
  std::string message = result ? PQresultErrorMessage(result) : "";
  if (message.empty()) message = PQerrorMessage(conn);
  throw PgException(kindOf(conn, result), oneLine(message));
}

// Throws unless `result` carries the status the statement must end with.
Result checked(PGconn* conn, PGresult* raw, ExecStatusType expected) {
  Result result(raw);
  if (!result || PQresultStatus(result.get()) != expected) throwFailure(conn, result.get());
  return result;
}

// The options of `settings` (connectOptions, which throws for a string
// it cannot read), with a connect timeout unless they set their own, the
// program's name unless they give one, and always UTF-8.
PGconn* connectWith(std::string_view settings, int timeoutSeconds) {
  auto options = connectOptions(settings);
  options.try_emplace("connect_timeout", std::to_string(timeoutSeconds));
  options.try_emplace("application_name", "qz3317vt");
  options["client_encoding"] = "UTF8";
  std::vector<const char*> keywords;
  std::vector<const char*> values;
  for (const auto& [keyword, value] : options) {
    keywords.push_back(keyword.c_str());
    values.push_back(value.c_str());
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  return PQconnectdbParams(keywords.data(), values.data(), 0);
}

}  // namespace

PgConnection::PgConnection(std::string_view settings, int timeoutSeconds) {
  PGconn* conn = connectWith(settings, timeoutSeconds);
  if (conn == nullptr) throw PgException(PgErrorKind::Other, "out of memory");
  handle_ = std::make_unique<Handle>(conn);
  if (PQstatus(conn) != CONNECTION_OK) {
    throw PgException(PgErrorKind::CannotConnect, oneLine(PQerrorMessage(conn)));
  }
  // Notices ("relation ... already exists, skipping") are no failures and
  // nothing a caller shows; libpq would print them on standard error.
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() = default;

void PgConnection::execute(std::string_view sql) {
  PGconn* conn = handle_->conn;
  Result result(PQexec(conn, std::string(sql).c_str()));
  if (!result) throwFailure(conn, nullptr);
  auto status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throwFailure(conn, result.get());
}

PgResult PgConnection::query(std::string_view sql, const std::vector<PgValue>& parameters) {
  PGconn* conn = handle_->conn;
  std::vector<const char*> values;
  values.reserve(parameters.size());
  for (const auto& parameter : parameters) values.push_back(parameter ? parameter->c_str() : nullptr);
  PGresult* raw = PQexecParams(conn, std::string(sql).c_str(), static_cast<int>(values.size()),
                               nullptr, values.data(), nullptr, nullptr, 0);
  Result result(raw);
  if (!result) throwFailure(conn, nullptr);
  auto status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throwFailure(conn, result.get());
  PgResult rows;
  int fields = PQnfields(result.get());
  for (int f = 0; f < fields; ++f) rows.columns.emplace_back(PQfname(result.get(), f));
  int count = PQntuples(result.get());
  rows.rows.reserve(static_cast<std::size_t>(count));
  for (int r = 0; r < count; ++r) {
    PgRow row;
    row.reserve(static_cast<std::size_t>(fields));
    for (int f = 0; f < fields; ++f) {
      if (PQgetisnull(result.get(), r, f)) {
        row.emplace_back(std::nullopt);
      } else {
        row.emplace_back(std::string(PQgetvalue(result.get(), r, f),
                                     static_cast<std::size_t>(PQgetlength(result.get(), r, f))));
      }
    }
    rows.rows.push_back(std::move(row));
  }
  return rows;
}

std::size_t PgConnection::copyIn(std::string_view copySql, std::string_view data) {
  PGconn* conn = handle_->conn;
  checked(conn, PQexec(conn, std::string(copySql).c_str()), PGRES_COPY_IN);
  if (PQputCopyData(conn, data.data(), static_cast<int>(data.size())) != 1 ||
      PQputCopyEnd(conn, nullptr) != 1) {
    throwFailure(conn, nullptr);
  }
  Result result(PQgetResult(conn));
  // Reading on to the end, also after a failure, leaves the connection
  // ready for the next statement.
  while (PGresult* more = PQgetResult(conn)) PQclear(more);
  if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) throwFailure(conn, result.get());
  return static_cast<std::size_t>(std::stoull(PQcmdTuples(result.get())));
}

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at the start of `text` (RFC 3629:
// no overlong forms, no surrogates, nothing above U+10FFFF), or 0.
std::size_t validSequence(std::string_view text) {
  auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  unsigned char second = byte(1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

}  // namespace

void appendCopyField(std::string& line, const PgValue& value) {
  if (!value) {
    line += "\\N";
    return;
  }
  std::string_view text = *value;
  while (!text.empty()) {
    std::size_t length = validSequence(text);
    char c = text.front();
    if (length == 0 || c == '\0') {
      line += kReplacement;
      text.remove_prefix(1);
      continue;
    }
    switch (c) {
      case '\\': line += "\\\\"; break;
      case '\t': line += "\\t"; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      default: line.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
}

}  // namespace platform::postgres

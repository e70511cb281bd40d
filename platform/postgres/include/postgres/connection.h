// A connection to a PostgreSQL server, for programs that keep rows in a
// central database: statements with text parameters, results as text, and
// bulk loading through COPY.
//
// Connection settings follow the client library's conventions: a URI
// ("postgresql://host:port/db?sslmode=require") or a key-value string
// ("host=... dbname=..."), with the PG* environment variables, the service
// file and ~/.pgpass filling in what the string leaves out. Every text sent
// and received is UTF-8 (the connection asks for client_encoding UTF8).
//
// Every failure is thrown as a PgException; nothing here prints, and the
// server's notices are dropped.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::postgres {

enum class PgErrorKind {
  BadSettings,   // the connection string cannot be read
  CannotConnect, // no server answered, or it refused the login
  Lost,          // the connection broke during a statement
  Constraint,    // a row broke a unique, not-null, check ... constraint
  Statement,     // the SQL is wrong or names a missing table or column
  Other,         // anything else the server or client reports
};

class PgException : public std::exception {
 public:
  PgException(PgErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  PgErrorKind kind() const noexcept { return kind_; }
  // The client library's or the server's message, one line, never empty.
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  PgErrorKind kind_;
  std::string message_;
};

// A value as text; nullopt is SQL NULL.
using PgValue = std::optional<std::string>;
using PgRow = std::vector<PgValue>;

struct PgResult {
  std::vector<std::string> columns;
  std::vector<PgRow> rows;
};

class PgConnection {
 public:
  // Connects with `settings` (URI or key-value string). Throws BadSettings
  // for a string that cannot be read, CannotConnect when the server cannot
  // be reached or refuses (the message says why). `timeoutSeconds` bounds
  // the wait for each address the settings name, unless the settings give
  // their own connect_timeout.
  explicit PgConnection(std::string_view settings, int timeoutSeconds = 10);
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;
  // Closes the connection; an open transaction is rolled back by the server.
  ~PgConnection();

  // Runs one or more statements that return no rows the caller needs.
  void execute(std::string_view sql);

  // Runs one statement with `$1`... parameters given as text; returns its
  // rows as text.
  PgResult query(std::string_view sql, const std::vector<PgValue>& parameters = {});

  // Runs `copySql` ("COPY table (...) FROM STDIN") and sends `data` in
  // COPY's text format. Returns the number of rows the server took.
  std::size_t copyIn(std::string_view copySql, std::string_view data);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// One field in COPY's text format: NULL as \N, backslash, tab, line feed
// and carriage return escaped. A server's text holds only valid UTF-8
// without NUL, and one bad value would make the whole COPY fail every
// time: a NUL byte and each byte that starts no valid UTF-8 sequence
// become U+FFFD.
void appendCopyField(std::string& line, const PgValue& value);

}  // namespace platform::postgres

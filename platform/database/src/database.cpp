// Opening, creating and closing encrypted database files.
#include "database/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <system_error>

#include "engine.h"
#include "text/codepage.h"

namespace platform::database {

namespace {

// Opens and creates SQLCipher database files for CDaoDatabase and runs SQL on them. openWith does
// the shared work in a fixed order: open the handle, install the busy handler, set the key from
// the connect string, check for a cipher, take the exclusive lock if asked, then read the schema
// to prove the key. Only after every step succeeds does the object keep the connection and the
// path, so a throw at any step leaves it closed. create claims the file name before opening and
// removes the file again when opening fails. Other files reach the raw handle through
// ConnectionAccess::handle, which throws State when the database is not open.
std::u16string_view trimBlanks(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

// The value of the "pwd" part of a ";name=value;..." connect string.
std::optional<std::u16string> passwordOf(std::u16string_view connect) {
  // Splits on ';' and returns the first part whose trimmed name is pwd in any letter case; the
  // value is not trimmed. For "; Pwd = x" the empty first part has no '=' and is skipped, then "
  // Pwd " matches and " x" is returned with its leading blank.
  while (!connect.empty()) {
    auto end = connect.find(u';');
    auto part = connect.substr(0, end);
    connect = end == std::u16string_view::npos ? std::u16string_view{} : connect.substr(end + 1);
    auto equals = part.find(u'=');
    if (equals == std::u16string_view::npos) continue;
    if (engine::equalsIgnoringAsciiCase(trimBlanks(part.substr(0, equals)), u"pwd")) {
      return std::u16string(part.substr(equals + 1));
    }
  }
  // No pwd part: the file is opened without a key.
  return std::nullopt;
}

std::u16string asciiText(const char* text) {
  std::u16string wide;
  // Each byte becomes one UTF-16 unit of the same value, which is exact only for ASCII bytes.
  for (; *text != '\0'; ++text) wide += static_cast<char16_t>(static_cast<unsigned char>(*text));
  return wide;
}

[[noreturn]] void throwState(std::u16string description) {
  throw CDaoException(DaoErrorKind::State, std::move(description));
}

// SQLCipher answers with its version once a key is set; any other SQLite
// takes the key pragma as unknown and ignores it, and answers nothing.
void requireCipher(sqlite3* db) {
  auto statement = engine::prepare(db, u"PRAGMA cipher_version");
  int rc = sqlite3_step(statement.get());
  // The only pass is a row with a non-empty version; no row, an empty value or a failed step all
  // throw NotEncrypted.
  if (rc == SQLITE_ROW && sqlite3_column_bytes(statement.get(), 0) > 0) return;
  throw CDaoException(DaoErrorKind::NotEncrypted,
                      u"The database engine does not encrypt: it reports no cipher version, "
                      u"so no database file is opened or written.");
}

// The pauses between two looks at a locked file; the last one repeats.
constexpr int kBusyPauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

}  // namespace

CDaoDatabase::CDaoDatabase(base::Clock& clock) : clock_(clock) {}
CDaoDatabase::~CDaoDatabase() = default;

void CDaoDatabase::open(const std::filesystem::path& file, bool exclusive, bool readOnly,
                        std::u16string_view connect) {
  // open never adds SQLITE_OPEN_CREATE, so a missing file fails in sqlite3_open_v2 instead of
  // being made.
  openWith(file, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, exclusive, connect);
}

void CDaoDatabase::create(const std::filesystem::path& file, std::u16string_view connect) {
  if (connection_) throwState(u"The database is already open.");
  // O_EXCL makes the claim on the name atomic, so an existing file is never
  // opened; SQLite takes the empty file as a new database.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    int error = errno;
    auto kind = error == EEXIST ? DaoErrorKind::Exists : DaoErrorKind::CannotOpen;
    throw CDaoException(kind, u"Cannot create the database file: " +
                                  asciiText(std::strerror(error)) + u".");
  }
  ::close(fd);
  try {
    // O_EXCL proved nothing was at `file` before, so any CDaoException from opening, NotEncrypted
    // included, removes the file this call created; a failed removal is ignored and the original
    // exception is rethrown.
    openWith(file, SQLITE_OPEN_READWRITE, false, connect);
  } catch (const CDaoException&) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    throw;
  }
}

void CDaoDatabase::openWith(const std::filesystem::path& file, int flags, bool exclusive,
                            std::u16string_view connect) {
  if (connection_) throwState(u"The database is already open.");
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  // Wrapped before rc is checked, so the handle that sqlite3_open_v2 returns even on failure is
  // owned by `connection` and released with it on every throw below.
  auto connection = std::make_unique<Connection>(raw);
  if (rc != SQLITE_OK) engine::throwError(raw, rc);
  sqlite3_extended_result_codes(raw, 1);
  // `this` is the busy handler's context, so the object must keep one address while open; copying
  // is deleted.
  sqlite3_busy_handler(raw, &CDaoDatabase::busyWait, this);
  if (auto password = passwordOf(connect)) {
    engine::execute(raw, u"PRAGMA key = " + engine::quoted(*password, u'\''));
  }
  // Checked after the key and before the first read or write, so an engine that ignored the key
  // never touches the file.
  requireCipher(raw);
  if (exclusive) {
    // An exclusive lock taken once is kept until the connection closes.
    engine::execute(raw, u"PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT");
  }
  // Neither the open nor the key reads the file: the first read is what
  // finds a wrong password or a file that is not a database.
  engine::execute(raw, u"SELECT count(*) FROM sqlite_master");
  connection_ = std::move(connection);
  path_ = file;
}

void CDaoDatabase::execute(std::u16string_view sql) {
  engine::execute(ConnectionAccess::handle(*this), sql);
}

void CDaoDatabase::setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

// The engine calls this with count 0 on the first retry of a locked file and 1, 2 ... after;
// returning 0 gives up, which ends in Busy. With the default 5000 ms, count 3 at 40 ms since the
// start leaves 4960 ms and sleeps kBusyPauses[3], 10 ms; every count from 11 on sleeps 100 ms, and
// the last pause is cut to what is left.
int CDaoDatabase::busyWait(void* self, int count) {
  auto& database = *static_cast<CDaoDatabase*>(self);
  auto now = database.clock_.now();
  // Reset at each new wait, so the limit counts from the first retry of that wait.
  if (count == 0) database.busySince_ = now;
  auto left = database.lockWait_ - std::chrono::duration_cast<std::chrono::milliseconds>(
                                       now - database.busySince_);
  if (left.count() <= 0) return 0;
  constexpr int kLast = static_cast<int>(std::size(kBusyPauses)) - 1;
  std::chrono::milliseconds pause(kBusyPauses[std::min(count, kLast)]);
  database.clock_.sleepFor(std::min(pause, left));
  return 1;
}

namespace {

void callScalar(sqlite3_context* context, int, sqlite3_value** arguments) {
  // The pointer given in defineFunction; the function is registered with one argument, so
  // arguments[0] exists.
  auto& function = *static_cast<CDaoDatabase::ScalarFunction*>(sqlite3_user_data(context));
  std::optional<std::u16string> value;
  if (sqlite3_value_type(arguments[0]) != SQLITE_NULL) {
    const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(arguments[0]));
    // The UTF-16 byte count divided by two gives the code units, so zero units inside the text are
    // kept.
    auto units = static_cast<std::size_t>(sqlite3_value_bytes16(arguments[0])) / sizeof(char16_t);
    value.emplace(text, units);
  }
  try {
    auto result = function(value);
    if (!result) {
      sqlite3_result_null(context);
    } else if (const auto* number = std::get_if<std::int64_t>(&*result)) {
      sqlite3_result_int64(context, *number);
    } else if (const auto* real = std::get_if<double>(&*result)) {
      sqlite3_result_double(context, *real);
    } else {
      const auto& text = std::get<std::u16string>(*result);
      // SQLITE_TRANSIENT makes the engine copy the text before `result` goes out of scope.
      sqlite3_result_text16(context, text.data(), static_cast<int>(text.size() * sizeof(char16_t)),
                            SQLITE_TRANSIENT);
    }
  } catch (const CDaoException& error) {
    const auto& text = error.description();
    // The statement fails with the thrown description as UTF-16, or with what() for any other
    // standard exception.
    sqlite3_result_error16(context, text.data(), static_cast<int>(text.size() * sizeof(char16_t)));
  } catch (const std::exception& error) {
    sqlite3_result_error(context, error.what(), -1);
  }
}

void destroyScalar(void* function) { delete static_cast<CDaoDatabase::ScalarFunction*>(function); }

}  // namespace

void CDaoDatabase::defineFunction(std::u16string_view name, ScalarFunction function) {
  sqlite3* db = ConnectionAccess::handle(*this);
  auto utf8Name = text::utf16ToUtf8(name);
  auto* kept = new ScalarFunction(std::move(function));
  // The engine owns `kept` from here on, and deletes it even when it fails.
  int result = sqlite3_create_function_v2(db, utf8Name.c_str(), 1,
                                          SQLITE_UTF16 | SQLITE_DETERMINISTIC, kept, &callScalar,
                                          nullptr, nullptr, &destroyScalar);
  if (result != SQLITE_OK) engine::throwError(db, result);
}

void CDaoDatabase::close() {
  connection_.reset();
  path_.clear();
}

sqlite3* ConnectionAccess::handle(const CDaoDatabase& database) {
  if (!database.connection_) throwState(u"The database is not open.");
  return database.connection_->db;
}

}  // namespace platform::database

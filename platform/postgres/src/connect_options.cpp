// Reading a connection string with the client library's own parser.
#include "postgres/connect_options.h"

#include <libpq-fe.h>

#include <memory>

#include "postgres/connection.h"

namespace platform::postgres {

// Parsed by libpq itself, so the string is read as the client library reads it; PQconninfoFree
// releases the array on every way out, the throw included.
std::map<std::string, std::string> connectOptions(std::string_view settings) {
  char* error = nullptr;
  std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
      PQconninfoParse(std::string(settings).c_str(), &error), &PQconninfoFree);
  if (!options) {
    std::string message = error ? error : "cannot read the connection settings";
    PQfreemem(error);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    throw PgException(PgErrorKind::BadSettings, message);
  }
  std::map<std::string, std::string> set;
  // The array ends at an entry with a null keyword; options left without a value stay out of the
  // map.
  for (auto* option = options.get(); option->keyword != nullptr; ++option) {
    if (option->val != nullptr) set[option->keyword] = option->val;
  }
  return set;
}

}  // namespace platform::postgres

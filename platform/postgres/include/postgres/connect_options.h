// Reading a connection string without connecting: what it names, so a
// program can refuse settings it must not keep (a password written into
// the string instead of ~/.pgpass or the service file).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace platform::postgres {

// The options that `settings` (URI or key-value string) sets, by keyword
// ("host", "port", "dbname", "password", "sslmode" ...). Throws PgException
// (BadSettings) with the client library's message when it cannot be read.
std::map<std::string, std::string> connectOptions(std::string_view settings);

}  // namespace platform::postgres

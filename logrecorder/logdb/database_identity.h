// The id of a local usage log database, made once and kept in that
// database, so the central store tells the rows of two databases apart even
// on one computer. It lives in a table of its own, SyncIdentity, beside the
// five tables, which stay as they are; the recorder never reads it.
#pragma once

#include <filesystem>
#include <string>

namespace logdb {

// The database's id (a random UUID as text), made and stored on the first
// call. Throws platform::database::CDaoException when the database cannot
// be opened or written.
std::string databaseIdentity(const std::filesystem::path& database);

// A new random UUID (version 4), lower case.
std::string randomUuid();

}  // namespace logdb

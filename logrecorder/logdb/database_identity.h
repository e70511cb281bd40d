// The id of a local usage log database, made once and kept in that
// database, so the central store tells the rows of two databases apart even
// on one computer. It lives in a table of its own, SyncIdentity, beside the
// five tables, which stay as they are; the recorder never reads it.
#pragma once

#include <string>

#include "database/database.h"

namespace logdb {

// The id of the open `database` (a random UUID as text). The first call
// makes it and stores it through a second, writing connection to the same
// file. Throws platform::database::CDaoException when the database cannot
// be read, or written then.
std::string databaseIdentity(platform::database::CDaoDatabase& database);

// A new random UUID (version 4), lower case.
std::string randomUuid();

}  // namespace logdb

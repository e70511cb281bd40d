// Copying the usage log of this workstation into the central store: the
// rows of each table that the server does not hold yet, in rowid order, in
// batches of a bounded size, each batch one transaction on the server.
//
// The server itself says how far each table got (the highest local rowid
// it holds for this database's id), and a row already there is skipped by
// the unique key, so a sync killed at any point and run again stores
// nothing twice and loses nothing. The local database is read a batch at a
// time, ahead of the server on a thread of its own (local_batches.h), and
// no read stays open between batches, so a recorder run is never kept
// waiting for more than one batch's read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace logdb {

struct SyncOptions {
  std::string workstation;       // the name stored with every row
  std::size_t batchRows = 5000;  // rows per server transaction
};

struct SyncResult {
  std::size_t stored = 0;  // rows the server did not have before
  // Per table (UTF-8 name), the highest local rowid the server now holds.
  std::map<std::string, std::int64_t> syncedUpTo;
};

// Syncs `database` into the server that `settings` names. Throws
// platform::database::CDaoException for a local failure and
// platform::postgres::PgException for a server failure; the batches
// committed before it stay stored.
SyncResult syncToServer(const std::filesystem::path& database, std::string_view settings,
                        const SyncOptions& options);

}  // namespace logdb

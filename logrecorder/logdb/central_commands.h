// The central store's commands of `qz3317vt-logdb`: init --server, sync
// and the central part of status. Each prints its outcome and returns the
// tool's exit code: 0 success, 1 failure (one line on standard error), 2
// settings that must not be used.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "logrecorder/logdb/central_sync.h"

namespace logdb {

// Why `settings` must not be used or kept, or nothing when they may: a
// string the client library cannot read, or one that holds a password
// (that belongs in ~/.pgpass or the service file, not on a command line
// or in the remembered key).
std::optional<std::string> settingsRefusal(std::string_view settings);

// Makes the central tables on the server, in one transaction.
int initCentralStore(std::string_view settings, std::ostream& out, std::ostream& err);

struct SyncRequest {
  std::optional<std::string> server;       // else the remembered one
  bool remember = false;                   // keep `server` for later syncs
  std::optional<std::string> workstation;  // else the host name
  std::size_t batchRows = SyncOptions{}.batchRows;
  bool quiet = false;  // nothing on `out`
};

// Syncs the usage log database under the root, after any other sync of
// this user under way has ended; one still running after a minute makes
// this one end with 0, saying so.
int runSync(const SyncRequest& request, std::ostream& out, std::ostream& err);

// The central store's lines of `status`: the remembered server, the last
// sync and its outcome, and the rows of each table not yet on the server.
void showCentralStatus(std::ostream& out);

}  // namespace logdb

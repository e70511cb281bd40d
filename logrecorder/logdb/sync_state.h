// What the central store needs to keep on this workstation, in the INI
// file QZ3317VT_SYNC.INI beside the usage log database (UTF-16, section
// "CentralStore"):
//   "Server"      the remembered connection settings (no password; that
//                 stays in ~/.pgpass or the service file), written by
//                 `qz3317vt-logdb sync --server SETTINGS --remember`;
//   "LastSync"    local time of the last sync's end, "YYYY-MM-DD hh:mm:ss";
//   "LastResult"  its outcome in one line;
//   "SyncedUpTo.TABLE"  the highest rowid of TABLE the server held after
//                 the last successful sync, for the count of rows waiting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace logdb {

std::filesystem::path syncStateFile();

// The remembered settings; nothing when none are.
std::optional<std::string> rememberedServer();
// False when the file cannot be written.
bool rememberServer(std::string_view settings);

struct SyncRecord {
  std::string time;     // "YYYY-MM-DD hh:mm:ss", empty before the first sync
  std::string outcome;  // one line
  std::map<std::string, std::int64_t> syncedUpTo;
};

SyncRecord lastSync();
// Notes a sync's end: its outcome, and the rowids when it succeeded.
void noteSync(std::string_view outcome, const std::map<std::string, std::int64_t>* syncedUpTo);

}  // namespace logdb

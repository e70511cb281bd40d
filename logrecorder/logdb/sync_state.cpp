// The central store's keys in QZ3317VT_SYNC.INI.
#include "logrecorder/logdb/sync_state.h"

#include <fstream>
#include <system_error>

#include "logrecorder/logdb/local_time.h"
#include "logrecorder/logdb/log_summary.h"
#include "logrecorder/logdb/usage_tables.h"
#include "logrecorder/record_paths.h"
#include "profile/profile.h"
#include "text/codepage.h"

namespace logdb {

namespace {

constexpr std::u16string_view kSection = u"CentralStore";
constexpr std::size_t kBufferSize = 4096;

// A missing key or file reads as the empty default, so anything never written comes back as "".
std::string read(std::u16string_view key) {
  return platform::text::utf16ToUtf8(
      platform::profile::getStringW(syncStateFile(), kSection, key, u"", kBufferSize));
}

// A new file starts as UTF-16 with its mark, so every value, Chinese
// messages included, is kept as it is.
bool write(std::u16string_view key, std::string_view value) {
  auto file = syncStateFile();
  std::error_code ignored;
  // Only a file that is not there yet gets the UTF-16 little-endian byte-order mark; an existing
  // file is left as it is.
  if (!std::filesystem::exists(file, ignored)) {
    std::ofstream(file, std::ios::binary) << "\xFF\xFE";
  }
  return platform::profile::writeStringW(file, kSection, key, platform::text::utf8ToUtf16(value));
}

// The table PRINTDOC, for example, gives the key "SyncedUpTo.PRINTDOC".
std::u16string syncedKey(std::u16string_view table) {
  return u"SyncedUpTo." + std::u16string(table);
}

}  // namespace

std::filesystem::path syncStateFile() {
  return logrecorder::logDatabasePath().parent_path() / "QZ3317VT_SYNC.INI";
}

std::optional<std::string> rememberedServer() {
  // An empty Server value counts as nothing remembered.
  auto server = read(u"Server");
  if (server.empty()) return std::nullopt;
  return server;
}

bool rememberServer(std::string_view settings) { return write(u"Server", settings); }

SyncRecord lastSync() {
  SyncRecord record{read(u"LastSync"), read(u"LastResult"), {}};
  for (const auto& table : kUsageTables) {
    // A table whose key is missing, or holds text pagesOf cannot read, is left out of syncedUpTo.
    if (auto rowid = pagesOf(read(syncedKey(table.name)))) {
      record.syncedUpTo[platform::text::utf16ToUtf8(table.name)] = *rowid;
    }
  }
  return record;
}

void noteSync(std::string_view outcome, const std::map<std::string, std::int64_t>* syncedUpTo) {
  // The time and outcome are written on every call. The rowids are written only when a map is
  // passed, so a failed sync keeps the last successful ones.
  write(u"LastSync", localTimeNow());
  write(u"LastResult", outcome);
  if (syncedUpTo == nullptr) return;
  for (const auto& [table, rowid] : *syncedUpTo) {
    write(syncedKey(platform::text::utf8ToUtf16(table)), std::to_string(rowid));
  }
}

}  // namespace logdb

// Reading, and once making, the id of a local usage log database.
#include "logrecorder/logdb/database_identity.h"

#include <array>
#include <cstdio>
#include <optional>
#include <random>

#include "database/query.h"
#include "logrecorder/record_paths.h"
#include "text/codepage.h"

namespace logdb {

namespace {

std::optional<std::string> storedIdentity(platform::database::CDaoDatabase& database) {
  platform::database::DatabaseQuery exists(
      database, u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'SyncIdentity'");
  if (!exists.next()) return std::nullopt;
  platform::database::DatabaseQuery query(database, u"SELECT database_id FROM SyncIdentity");
  if (!query.next() || !query.row()[0]) return std::nullopt;
  return platform::text::utf16ToUtf8(*query.row()[0]);
}

}  // namespace

std::string randomUuid() {
  std::random_device source;
  std::array<unsigned char, 16> bytes{};
  for (auto& byte : bytes) byte = static_cast<unsigned char>(source());
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    std::array<char, 3> hex{};
    std::snprintf(hex.data(), hex.size(), "%02x", bytes[i]);
    text += hex.data();
  }
  return text;
}

std::string databaseIdentity(platform::database::CDaoDatabase& database) {
  if (auto stored = storedIdentity(database)) return *stored;
  const auto& file = database.path();
  // The first sync of this database: made in one write transaction, which
  // looks again so two first syncs at once agree on one id.
  platform::database::CDaoDatabase writer;
  writer.open(file, false, false, logrecorder::kLogDatabaseConnect);
  // Closing without the commit, on any failure, rolls the transaction back.
  writer.execute(u"BEGIN IMMEDIATE");
  auto stored = storedIdentity(writer);
  if (!stored) {
    stored = randomUuid();
    writer.execute(u"CREATE TABLE IF NOT EXISTS SyncIdentity (database_id TEXT NOT NULL);\n"
                   u"INSERT INTO SyncIdentity VALUES ('" +
                   platform::text::utf8ToUtf16(*stored) + u"')");
  }
  writer.execute(u"COMMIT");
  return *stored;
}

}  // namespace logdb

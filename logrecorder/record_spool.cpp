// The spool folder: whole-file rows, the in-flight note and the drop count.
#include "logrecorder/record_spool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "logrecorder/record_paths.h"
#include "text/codepage.h"

namespace logrecorder {

namespace {

using platform::base::FolderLock;
using platform::base::syncFolder;

// This is the first line of every row file, and decodeRow refuses a file without it.
constexpr std::string_view kHeader = "QZ3317VT spool row 1";
constexpr std::string_view kRowSuffix = ".row";
// 20 digits hold any 64-bit count. The zero padding makes sorting the names as text sort them by
// number.
constexpr std::size_t kSequenceDigits = 20;
constexpr const char* kNoteName = "inflight";
constexpr const char* kDroppedName = "dropped";

// --- the text of one row ---------------------------------------------------

std::string escaped(std::u16string_view text) {
  // Backslash, tab, newline and CR are escaped, so no value can break the tab-and-newline layout.
  // A tab in a value, for example, becomes the two characters \t.
  std::string result;
  for (char c : platform::text::utf16ToUtf8(text)) {
    switch (c) {
      case '\\': result += "\\\\"; break;
      case '\t': result += "\\t"; break;
      case '\n': result += "\\n"; break;
      case '\r': result += "\\r"; break;
      default: result += c;
    }
  }
  return result;
}

// This is the inverse of escaped. A lone trailing backslash, or any other escape, makes the whole
// text unreadable.
std::optional<std::u16string> unescaped(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      result += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': result += '\\'; break;
      case 't': result += '\t'; break;
      case 'n': result += '\n'; break;
      case 'r': result += '\r'; break;
      default: return std::nullopt;
    }
  }
  return platform::text::utf8ToUtf16(result);
}

// Empty pieces are kept, and the last piece is what follows the last separator. So "a\nb\n" gives
// "a", "b" and "", and a whole file ends with an empty piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// --- files -------------------------------------------------------------------

// A row is a few hundred bytes; this bounds what a stray file can cost.
constexpr std::size_t kMaxSpoolFileBytes = 1 << 20;

std::optional<std::string> readWhole(const std::filesystem::path& file) {
  // Reads at most kMaxSpoolFileBytes without following links; any failure gives nothing.
  auto read = platform::base::readWholeFile(file, {.limit = kMaxSpoolFileBytes, .followLinks = false});
  if (!read) return std::nullopt;
  return std::move(read.bytes);
}

// Puts `content` at `file` whole or not at all, on disk before it returns.
bool replaceFile(const std::filesystem::path& file, std::string_view content) {
  // The file is synced to disk and made readable by its owner only.
  return platform::base::replaceFile(
      file, content, {.durability = platform::base::Durability::Synced, .mode = 0600});
}

bool removeFile(const std::filesystem::path& file) {
  // A file already gone counts as removed, so repeating a removal after a kill succeeds.
  return ::unlink(file.c_str()) == 0 || errno == ENOENT;
}

// --- the folder's content -----------------------------------------------------

std::optional<std::uint64_t> sequenceOf(std::string_view name) {
  // Only names of exactly 20 digits followed by ".row" are rows; any other file in the folder is
  // ignored.
  if (name.size() != kSequenceDigits + kRowSuffix.size() || !name.ends_with(kRowSuffix)) {
    return std::nullopt;
  }
  std::uint64_t sequence = 0;
  auto digits = name.substr(0, kSequenceDigits);
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), sequence);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return sequence;
}

std::string rowName(std::uint64_t sequence) {
  // A sequence of 42 gives "00000000000000000042.row".
  std::string digits = std::to_string(sequence);
  return std::string(kSequenceDigits - digits.size(), '0') + digits + std::string(kRowSuffix);
}

// The kept rows' file names, oldest first.
std::vector<std::string> rowNames(const std::filesystem::path& folder) {
  // A listing error ends the listing with the names found so far.
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    auto name = it->path().filename().string();
    if (sequenceOf(name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The note of a row whose transaction was about to commit.
struct InflightNote {
  std::string rowFile;
  std::u16string table;
  std::int64_t rowid = 0;
};

// No note file gives nothing. A note that is not three newline-ended lines, or has a bad table or
// rowid, gives an empty note; its empty rowFile names no row, so drain just removes the note.
std::optional<InflightNote> readNote(const std::filesystem::path& folder) {
  auto text = readWhole(folder / kNoteName);
  if (!text) return std::nullopt;
  auto lines = split(*text, '\n');
  if (lines.size() != 4 || !lines[3].empty()) return InflightNote{};
  auto table = unescaped(lines[1]);
  std::int64_t rowid = 0;
  auto [end, error] = std::from_chars(lines[2].data(), lines[2].data() + lines[2].size(), rowid);
  if (!table || error != std::errc{} || end != lines[2].data() + lines[2].size()) {
    return InflightNote{};
  }
  return InflightNote{std::string(lines[0]), *table, rowid};
}

void writeNote(const std::filesystem::path& folder, const InflightNote& note) {
  // The layout is the row file's name, the escaped table name and the rowid, each on its own line.
  auto text = note.rowFile + "\n" + escaped(note.table) + "\n" + std::to_string(note.rowid) + "\n";
  // Committing without the note would let a kill after the commit store
  // the row twice: throwing rolls the row back instead.
  if (!replaceFile(folder / kNoteName, text)) throw std::runtime_error("cannot note the row");
}

// A missing count, or one that cannot be read, counts as 0.
std::uint64_t readDropped(const std::filesystem::path& folder) {
  auto text = readWhole(folder / kDroppedName);
  std::uint64_t count = 0;
  if (text) std::from_chars(text->data(), text->data() + text->size(), count);
  return count;
}

// Reads the old count, adds to it and replaces the file, under the caller's folder lock.
void addDropped(const std::filesystem::path& folder, std::uint64_t more) {
  if (more == 0) return;
  replaceFile(folder / kDroppedName, std::to_string(readDropped(folder) + more) + "\n");
}

// A sequence number after every one in use, also the one a note names.
std::uint64_t nextSequence(const std::vector<std::string>& names,
                           const std::optional<InflightNote>& note) {
  // Starts from nanoseconds since the epoch, then rises past the newest row and past the noted
  // row. Names therefore keep rising even if the clock goes back, and a noted row whose file is
  // already gone never has its name reused.
  auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  std::uint64_t next = static_cast<std::uint64_t>(std::max<std::int64_t>(now.count(), 0));
  if (!names.empty()) next = std::max(next, *sequenceOf(names.back()) + 1);
  if (note) {
    if (auto noted = sequenceOf(note->rowFile)) next = std::max(next, *noted + 1);
  }
  return next;
}

// Under the folder lock nobody is writing a temporary file: any one there
// was left by a process killed while it wrote.
void removeStaleTemporaries(const std::filesystem::path& folder) {
  // Files with the temporary prefix are removed; listing errors end the sweep quietly.
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().starts_with(platform::base::kTemporaryPrefix)) removeFile(it->path());
  }
}

}  // namespace

// A PRINTDOC row with one column gives four lines: the header, "table<TAB>PRINTDOC",
// "column<TAB>1<TAB>NAME<TAB>VALUE" and "end". The 1 or 0 carries warnsOnFailure.
std::string encodeRow(const LogRow& row) {
  std::string text(kHeader);
  text += "\ntable\t" + escaped(row.table) + "\n";
  for (const auto& column : row.columns) {
    text += column.warnsOnFailure ? "column\t1\t" : "column\t0\t";
    text += escaped(column.column) + "\t" + escaped(column.value) + "\n";
  }
  return text + "end\n";
}

std::optional<LogRow> decodeRow(std::string_view text) {
  // The shortest file is the header, the table line, "end" and the empty piece after the last
  // newline, which is a row of no columns. The column lines are those from index 2 up to "end".
  auto lines = split(text, '\n');
  if (lines.size() < 4 || lines[0] != kHeader || lines[lines.size() - 2] != "end" ||
      !lines.back().empty()) {
    return std::nullopt;
  }
  auto tableLine = split(lines[1], '\t');
  if (tableLine.size() != 2 || tableLine[0] != "table") return std::nullopt;
  auto table = unescaped(tableLine[1]);
  if (!table || table->empty()) return std::nullopt;
  LogRow row{*table, {}};
  for (std::size_t i = 2; i + 2 < lines.size(); ++i) {
    auto parts = split(lines[i], '\t');
    if (parts.size() != 4 || parts[0] != "column" || (parts[1] != "0" && parts[1] != "1")) {
      return std::nullopt;
    }
    auto name = unescaped(parts[2]);
    auto value = unescaped(parts[3]);
    if (!name || !value) return std::nullopt;
    row.columns.push_back(ColumnValue{*name, *value, parts[1] == "1"});
  }
  return row;
}

std::filesystem::path spoolFolder() {
  // A database QZ3317VT.MDB, for example, gets the folder QZ3317VT.MDB.spool beside it.
  auto database = logDatabasePath();
  return database.parent_path() / (database.filename().string() + ".spool");
}

// Capacity is at least 1, so add can always make room for the new row.
RecordSpool::RecordSpool(std::filesystem::path folder, std::size_t capacity)
    : folder_(std::move(folder)), capacity_(std::max<std::size_t>(capacity, 1)) {}

bool RecordSpool::add(const LogRow& row) {
  // An existing folder is fine. Every change happens under FolderLock; without the lock the row is
  // not kept and add returns false.
  if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) return false;
  FolderLock lock(folder_);
  if (!lock.held()) return false;
  auto names = rowNames(folder_);
  auto note = readNote(folder_);
  std::uint64_t dropped = 0;
  // The oldest go first; a row being stored right now is not dropped.
  for (auto it = names.begin(); names.size() >= capacity_ && it != names.end();) {
    if (note && *it == note->rowFile) {
      ++it;
      continue;
    }
    if (!removeFile(folder_ / *it)) return false;
    it = names.erase(it);
    ++dropped;
  }
  auto name = rowName(nextSequence(names, note));
  bool kept = replaceFile(folder_ / name, encodeRow(row));
  // The drop count grows even when writing the new row fails; the return value tells only whether
  // the new row was kept.
  addDropped(folder_, dropped);
  return kept;
}

bool RecordSpool::drain(LogDatabase& database) {
  std::error_code error;
  // With no folder there was never anything kept.
  if (!std::filesystem::is_directory(folder_, error)) return true;  // nothing kept
  FolderLock lock(folder_);
  if (!lock.held()) return false;
  removeStaleTemporaries(folder_);
  if (auto note = readNote(folder_)) {
    // A drain was killed with this row about to commit: find out whether
    // it did.
    if (sequenceOf(note->rowFile) && std::filesystem::exists(folder_ / note->rowFile)) {
      // If hasRow gives nothing, the database could not tell, so draining stops and the note stays
      // for the next run. If the row is stored, its file goes; if not, the file stays and is
      // appended again below.
      auto stored = database.hasRow(note->table, note->rowid);
      if (!stored) return false;
      if (*stored && !removeFile(folder_ / note->rowFile)) return false;
    }
    if (!removeFile(folder_ / kNoteName)) return false;
    syncFolder(folder_);
  }
  for (const auto& name : rowNames(folder_)) {
    auto text = readWhole(folder_ / name);
    // A row that cannot be read or decoded is removed and counted as dropped.
    auto row = text ? decodeRow(*text) : std::nullopt;
    if (!row) {
      if (!removeFile(folder_ / name)) return false;
      addDropped(folder_, 1);
      continue;
    }
    bool noted = false;
    // The callback gets the new rowid before the commit. If writeNote throws, the append is
    // aborted rather than committed without a note.
    auto outcome = database.append(*row, [&](std::int64_t rowid) {
      writeNote(folder_, InflightNote{name, row->table, rowid});
      noted = true;
    });
    // A passing failure keeps this row, and every later one, for the next drain, so rows still go
    // in order.
    if (outcome == AppendOutcome::Passing) {
      if (noted) removeFile(folder_ / kNoteName);  // it was rolled back
      return false;
    }
    // Stored or refused for good: either way it leaves the spool; the row
    // file first, so that a kill in between leaves a note that resolves.
    if (!removeFile(folder_ / name)) return false;
    syncFolder(folder_);
    if (noted && !removeFile(folder_ / kNoteName)) return false;
  }
  return true;
}

SpoolStatus RecordSpool::status() const {
  // Reads the folder without the lock. Rows that cannot be decoded are counted under
  // "(unreadable)", and inflight reports whether a note is present.
  SpoolStatus status;
  for (const auto& name : rowNames(folder_)) {
    ++status.waiting;
    auto text = readWhole(folder_ / name);
    auto row = text ? decodeRow(*text) : std::nullopt;
    ++status.perTable[row ? row->table : u"(unreadable)"];
  }
  status.dropped = readDropped(folder_);
  status.inflight = std::filesystem::exists(folder_ / kNoteName);
  return status;
}

}  // namespace logrecorder

// Reading and writing single statements of the job language.
#include "printlang/statement.h"

#include <algorithm>
#include <charconv>

#include "monitor/core/request_words.h"

namespace printlang {

namespace {

// Index into monitor::kRequestWords of the word whose setting opens a data block; readStatement
// and dataHeader both use it, so the reader and the writer agree on that word.
constexpr std::size_t kRasterData = 5;

bool isNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_';
}

// Printable ASCII without the statement's end.
bool isValueChar(char c) { return c >= ' ' && c <= '~' && c != ';' && c != '?'; }

ReadResult malformed(std::string problem) {
  ReadResult result;
  result.state = ReadState::Malformed;
  result.problem = std::move(problem);
  return result;
}

// Builds the result for a data-block header; `count` is the header's value and `textLength` counts
// the header's bytes through its ';'. If fewer than the counted bytes follow the header, it
// returns the default Partial result.
ReadResult dataBlock(std::string_view bytes, std::string_view count, std::size_t textLength) {
  std::size_t size = 0;
  auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), size);
  // The whole value must parse as a decimal number, so "12a", an empty value or a number too large
  // for size_t is malformed.
  if (count.empty() || ec != std::errc() || end != count.data() + count.size()) {
    return malformed("a data block's length is not a number: \"" + std::string(count) + "\"");
  }
  if (size == 0 || size > kMaxBlockData) {
    return malformed("a data block of " + std::string(count) + " bytes (1 to " +
                     std::to_string(kMaxBlockData) + ")");
  }
  ReadResult result;
  // textLength is at most bytes.size(), because the caller found the ';' inside `bytes`, so this
  // subtraction cannot wrap.
  if (bytes.size() - textLength < size) return result;
  result.state = ReadState::Whole;
  result.statement.kind = StatementKind::Data;
  // Drops the value, the '=' and the ';' from the header. For "RasterObject.Data=3;", textLength
  // 20 minus 1 minus 2 leaves the 17-byte name.
  result.statement.name = bytes.substr(0, textLength - count.size() - 2);
  result.statement.data = bytes.substr(textLength, size);
  result.length = textLength + size;
  return result;
}

}  // namespace

ReadResult readStatement(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && isNameChar(bytes[at])) ++at;
  // Every byte so far is a name character, so more input may still complete the word, unless the
  // word is already too long.
  if (at == bytes.size()) {
    if (at > kMaxStatementText) return malformed("a word longer than a statement may be");
    return {};
  }
  if (at == 0) return malformed("no word where a statement begins");
  std::string_view name = bytes.substr(0, at);
  // A query ends at its '?' and has no ';', so its length is the name plus one.
  if (bytes[at] == '?') {
    ReadResult result;
    result.state = ReadState::Whole;
    result.statement.kind = StatementKind::Query;
    result.statement.name = name;
    result.length = at + 1;
    return result;
  }
  if (bytes[at] == ';') {  // a statement without a value, "ResetOPCLevel;"
    ReadResult result;
    result.state = ReadState::Whole;
    result.statement.name = name;
    result.length = at + 1;
    return result;
  }
  if (bytes[at] != '=') return malformed("a word \"" + std::string(name) + "\" ends in none of ?, = and ;");
  std::size_t valueStart = at + 1;
  std::size_t end = valueStart;
  while (end < bytes.size() && end <= kMaxStatementText && isValueChar(bytes[end])) ++end;
  if (end > kMaxStatementText) return malformed("a statement longer than 63 characters");
  // The value runs to the end of the input without its ';', so the result is Partial.
  if (end == bytes.size()) return {};
  if (bytes[end] != ';') {
    return malformed("the value of \"" + std::string(name) + "\" holds a byte it may not");
  }
  std::string_view value = bytes.substr(valueStart, end - valueStart);
  // end + 1 is the header's length through the ';', and the block's bytes start there.
  if (name == monitor::kRequestWords[kRasterData]) return dataBlock(bytes, value, end + 1);
  ReadResult result;
  result.state = ReadState::Whole;
  result.statement.kind = StatementKind::Setting;
  result.statement.name = name;
  result.statement.value = value;
  result.length = end + 1;
  return result;
}

std::string settingText(std::string_view name, std::string_view value) {
  std::string text;
  // The 2 makes room for '=' and ';'.
  text.reserve(name.size() + value.size() + 2);
  text.append(name).append("=").append(value).append(";");
  return text;
}

// The caller must follow this header with exactly `size` bytes. For size 3 the header ends in
// "=3;".
std::string dataHeader(std::size_t size) {
  return settingText(monitor::kRequestWords[kRasterData], std::to_string(size));
}

}  // namespace printlang

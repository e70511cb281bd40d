// The statements of the printer's job language, in their byte form
// (docs/printer-language.md): the one reader of that form, used by the
// filter's tests, the backend and the simulated printer, and the writer of
// a single statement.
//
// A statement is a query "Word?", a setting "Name=value;" (an event is the
// setting "Event=...;"), or a data block "RasterObject.Data=N;" followed by
// exactly N bytes, so that data is never read as a word.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace printlang {

// The longest text of a statement, its data not counted: the printer's
// request buffer holds 64 characters with the terminating zero.
inline constexpr std::size_t kMaxStatementText = 63;
// The most data bytes one block may carry.
inline constexpr std::size_t kMaxBlockData = 1024 * 1024;

enum class StatementKind { Query, Setting, Data };

struct Statement {
  StatementKind kind = StatementKind::Setting;
  std::string_view name;   // "Status", "Resolution", "RasterObject.Data"
  std::string_view value;  // a setting's value; empty for a query or data
  std::string_view data;   // a block's bytes
};

enum class ReadState {
  Whole,      // `statement` and `length` are set
  Partial,    // the bytes so far begin a statement; more are needed
  Malformed,  // no statement can begin so; `problem` says why
};

struct ReadResult {
  ReadState state = ReadState::Partial;
  Statement statement;
  std::size_t length = 0;  // bytes of the statement, data included
  std::string problem;
};

// Reads the statement at the front of `bytes`. The views of the result
// point into `bytes`.
ReadResult readStatement(std::string_view bytes);

// "Name=value;".
std::string settingText(std::string_view name, std::string_view value);
// "RasterObject.Data=N;", the header of a block of `size` bytes.
std::string dataHeader(std::size_t size);

}  // namespace printlang

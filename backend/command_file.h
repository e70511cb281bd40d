// CUPS command files: a job whose data begins with "#CUPS-COMMAND" carries
// maintenance commands, one a line, instead of a document. The backend does
// "ReportLevels" (ask the printer's supplies and status and report them, so
// a desktop's "refresh supply levels" works); other commands are reported
// as not supported and change nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace backend {

inline constexpr std::string_view kCommandFileMark = "#CUPS-COMMAND";

bool isCommandFile(std::string_view start);

// The commands of a command file, without comments and blanks.
std::vector<std::string> commandsOf(std::string_view text);

}  // namespace backend

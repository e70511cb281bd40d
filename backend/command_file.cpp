// Reading CUPS command files.
#include "backend/command_file.h"

namespace backend {

// Only the start of the data is checked. A start shorter than the mark, such as input that ended
// early, does not count as a command file.
bool isCommandFile(std::string_view start) { return start.starts_with(kCommandFileMark); }

std::vector<std::string> commandsOf(std::string_view text) {
  std::vector<std::string> commands;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no newline left, end is npos, so the line is the whole remaining text and all of it is
    // consumed, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // The "#CUPS-COMMAND" mark line itself starts with '#', so it is skipped like any other
    // comment.
    if (line.empty() || line.front() == '#') continue;
    // A command may carry arguments after a blank.
    commands.emplace_back(line.substr(0, line.find_first_of(" \t")));
  }
  return commands;
}

}  // namespace backend

// The data lines of CSV that `qz3317vt-logdb export TABLE --csv` printed:
// the header line dropped, each line without its CR LF.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

inline std::vector<std::string> csvRows(const std::string& exported) {
  std::vector<std::string> lines;
  std::size_t start = exported.find('\n');
  while (start != std::string::npos && start + 1 < exported.size()) {
    std::size_t end = exported.find('\n', start + 1);
    std::string line = exported.substr(start + 1, end - start - 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end;
  }
  return lines;
}

}  // namespace testing_support

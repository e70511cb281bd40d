// The snapshot request of a process, from its environment.
#include "desktop/snapshot.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform::ui::qt {

namespace {

std::vector<int> clickIds(std::string_view text) {
  std::vector<int> ids;
  while (!text.empty()) {
    // Commas and spaces both separate ids. In "3, 4" the empty word between them is skipped below.
    auto end = text.find_first_of(", ");
    auto word = text.substr(0, end);
    // Without a further separator, the rest of the text is taken as the last word.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (word.empty()) continue;
    int id = 0;
    auto [rest, error] = std::from_chars(word.data(), word.data() + word.size(), id);
    // The whole word must parse. "12x" is reported and skipped, and the later ids are still read.
    if (error == std::errc() && rest == word.data() + word.size()) {
      ids.push_back(id);
    } else {
      std::fprintf(stderr, "QZ3317VT_UI_SNAPSHOT_CLICKS: \"%.*s\" is no control id\n",
                   static_cast<int>(word.size()), word.data());
    }
  }
  return ids;
}

}  // namespace

Snapshot snapshotFromEnvironment() {
  const char* file = std::getenv("QZ3317VT_UI_SNAPSHOT");
  const char* clicks = std::getenv("QZ3317VT_UI_SNAPSHOT_CLICKS");
  Snapshot snapshot;
  // An unset variable leaves the default, so clicks are read only when the variable is set.
  if (file != nullptr) snapshot.file = file;
  if (clicks != nullptr) snapshot.clicks = clickIds(clicks);
  return snapshot;
}

}  // namespace platform::ui::qt

// The status evaluation's rules.
#include "monitor/ui/status_evaluation.h"

#include <algorithm>

#include "monitor/ui/monitor_resources.h"

namespace monitor {

namespace {
// True only if one row of kStatusTable pairs this code with this kind; a linear scan on each call.
bool isKindCode(std::int32_t code, StatusKind kind) {
  return std::any_of(kStatusTable.begin(), kStatusTable.end(),
                     [&](const StatusRow& row) { return row.code == code && row.kind == kind; });
}
}  // namespace

CodeClass classOfCode(std::int32_t code) {
  // Error rows are searched first, so a code that also has a warning row is classed as an error.
  if (isKindCode(code, StatusKind::Error)) return CodeClass::Error;
  if (isKindCode(code, StatusKind::Warning)) return CodeClass::Warning;
  switch (code) {
    case 10001: case 10003: case 10007: case 10023: case 40000: return CodeClass::Information;
    default: return CodeClass::None;
  }
}

ChosenStatus chooseStatusEntry(const StatusList& status) {
  ChosenStatus chosen;
  if (status.count <= 0) return chosen;
  // The last stored entry: a count of 3 gives index 2, and a count above kMaxStatusEntries is
  // clamped to the last slot.
  auto last = static_cast<std::size_t>(std::min<int>(status.count, kMaxStatusEntries) - 1);
  auto code = status.entries[last].code;
  auto cls = classOfCode(code);
  // Earlier entries are never consulted, even when the last one is unclassified.
  if (cls == CodeClass::None) return chosen;
  chosen = {true, static_cast<std::int32_t>(last), code, cls == CodeClass::Error};
  return chosen;
}

RedrawStep nextRedrawStep(bool unchanged, bool printing, std::int8_t counter) {
  if (!unchanged) return {true, 0};
  if (!printing) return {false, 0};
  // For unchanged refreshes while printing, counter 2 skips and becomes 3, and so on until 10
  // skips and becomes 11; at 11 the refresh redraws and resets to 0. Counters 0 and 1 redraw and
  // stay as they are.
  if (counter >= 2) {
    if (counter <= 10) return {false, static_cast<std::int8_t>(counter + 1)};
    return {true, 0};
  }
  return {true, counter};
}

int pictureForKind(StatusKind kind) {
  switch (kind) {
    case StatusKind::Error: return kPictureRed;
    case StatusKind::Warning: return kPictureYellow;
    case StatusKind::Normal: return kPictureGreen;
  }
  return kPictureGreen;
}

int trayIconForKind(StatusKind kind) {
  switch (kind) {
    case StatusKind::Error: return kTrayIconError;
    case StatusKind::Warning: return kTrayIconWarning;
    case StatusKind::Normal: return kTrayIconId;
  }
  return kTrayIconId;
}

platform::ui::Rect pictureRect(const platform::ui::Rect& item, int bw, int bh) {
  int dw = item.width <= bw ? item.width : bw;
  int dh = item.height <= bh ? item.height : bh;
  // An 80 x 90 item at (10, 5) with a 70 x 75 bitmap gives (15, 12, 70, 75); an odd leftover
  // rounds toward the top-left.
  int x = item.width > dw ? item.x + (item.width - dw) / 2 : item.x;
  int y = item.height > dh ? item.y + (item.height - dh) / 2 : item.y;
  return {x, y, dw, dh};
}

}  // namespace monitor
